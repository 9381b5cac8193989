#include "core/date_time.h"

#include "core/records.h"

#include <QRegularExpression>

namespace korvel {

std::optional<QDate> parse_date(std::string_view text)
{
    static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString value = QString::fromStdString(trimmed(text));
    int day = 0;
    int month = 0;
    int year = 0;
    if (const auto m = dmy.match(value); m.hasMatch()) {
        day = m.capturedView(1).toInt();
        month = m.capturedView(2).toInt();
        year = m.capturedView(3).toInt();
    } else if (const auto m = ymd.match(value); m.hasMatch()) {
        year = m.capturedView(1).toInt();
        month = m.capturedView(2).toInt();
        day = m.capturedView(3).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1) {
        return std::nullopt;
    }
    return date;
}

std::string format_date(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
}

} // namespace korvel
