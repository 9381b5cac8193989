#include "ui/app_style.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>
#include <QWidget>

namespace korvel::ui {

QString ui_font_family() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate : {"Segoe UI", "DejaVu Sans", "Liberation Sans", "Noto Sans"}) {
            const QString name = QString::fromLatin1(candidate);
            if (installed.contains(name, Qt::CaseInsensitive)) {
                return name;
            }
        }
        return QFont().defaultFamily();
    }();
    return family;
}

QString ui_mono_font_family() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate : {"Consolas", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}) {
            const QString name = QString::fromLatin1(candidate);
            if (installed.contains(name, Qt::CaseInsensitive)) {
                return name;
            }
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QString app_style_sheet() {
    // Plain frames take the window colour; labels are transparent so that they
    // sit on whichever panel holds them. Fonts set here do not pass on to a widget's children.
    QString sheet = QStringLiteral(R"(
QMainWindow, QDialog { background: #edf1f5; }
.QFrame, .QWidget#central { background: #edf1f5; }
.QFrame[kstyle="Card"], .QWidget[kstyle="Card"] { background: #ffffff; }
QLabel { background: transparent; }
QGroupBox[kstyle="Card"] {
    background: #ffffff; border: 1px solid #b8c4d0; margin-top: 16px;
    font-family: "%1"; font-size: 11pt; font-weight: bold;
}
QGroupBox[kstyle="Card"]::title {
    subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 4px;
    color: #17365d; background: #ffffff;
}
QGroupBox[kstyle="Plain"] {
    border: 1px solid #b8c4d0; margin-top: 14px; font-family: "%1"; font-size: 9pt; font-weight: bold;
}
QGroupBox[kstyle="Plain"]::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }
QLabel[kstyle="Title"] {
    color: #ffffff; background: #17365d; font-family: "%1"; font-size: 15pt; font-weight: bold; padding: 12px;
}
QLabel[kstyle="Header"] {
    color: #ffffff; background: #17365d; font-family: "%1"; font-size: 9pt; font-weight: bold; padding: 6px;
}
QLabel[kstyle="White"] { background: #ffffff; }
QLabel[kstyle="Status"] { color: #17365d; background: #d9e4ef; padding: 7px; }
QLabel[kstyle="Indicator"] {
    color: #b91c1c; background: #fee2e2; font-family: "%1"; font-size: 10pt; font-weight: bold; padding: 6px 10px;
}
QLabel[kstyle="TotalHours"] { color: #17365d; font-family: "%1"; font-size: 10pt; font-weight: bold; }
QLabel[kstyle="Note"] { color: #334155; font-family: "%1"; font-size: 9pt; font-style: italic; }
QLabel[kstyle="Grey"] { color: #5b6773; }
QLabel[kstyle="PaneHeader"] { font-family: "%1"; font-size: 11pt; font-weight: bold; }
QLabel[kstyle="MonthTitle"] { font-family: "%1"; font-size: 11pt; font-weight: bold; }
QLabel[kstyle="DayName"] { font-family: "%1"; font-size: 9pt; font-weight: bold; }
QPushButton { padding: 4px 10px; }
QPushButton[kstyle="Accent"] { font-family: "%1"; font-size: 10pt; font-weight: bold; }
QPushButton[kstyle="Ready"] { color: #166534; font-family: "%1"; font-size: 9pt; font-weight: bold; }
QPushButton[kstyle="Warning"] { color: #9a3412; font-family: "%1"; font-size: 9pt; font-weight: bold; }
QPushButton[kstyle="Day"] { padding: 4px 2px; }
QLineEdit[readOnly="true"] { background: #f4f6f8; }
)");
    return sheet.arg(ui_font_family());
}

void apply_app_style(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QFont font(ui_font_family());
    font.setPointSize(9);
    QApplication::setFont(font);
    app.setStyleSheet(app_style_sheet());
}

int char_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

void set_style_name(QWidget* widget, const char* name) {
    widget->setProperty("kstyle", QString::fromLatin1(name));
}

} // namespace korvel::ui
