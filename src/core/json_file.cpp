#include "core/json_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace korvel {

JsonFileRead read_json_file(const QString& path) {
    JsonFileRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.problem = JsonFileRead::UNREADABLE;
        result.detail = file.errorString();
        return result;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.problem = JsonFileRead::BYTE_ORDER_MARK;
        return result;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes); // the conversion runs only when assigned
    if (decoder.hasError()) {
        result.problem = JsonFileRead::NOT_UTF8;
        return result;
    }
    try {
        result.value = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::parse_error& error) {
        result.problem = JsonFileRead::NOT_JSON;
        result.detail = QString::number(error.byte);
    }
    return result;
}

QByteArray json_file_text(const Json& value) {
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString write_file_atomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace korvel
