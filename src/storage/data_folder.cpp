/*
 * Builds the program's paths from one base folder: the data folder hangs on base_dir and the
 * others hang on it, so asking for a deeper path also creates the folders above it.
 */
#include "storage/data_folder.h"

#include <QDir>

namespace korvel {

namespace {

QString base_dir() {
#ifdef _WIN32
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    // A variable that is set but empty counts as unset.
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/AppData/Local");
    }
#else
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty()) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
#endif
    return base;
}

QString made(const QString& path) {
    // A relative base is resolved against the current folder.
    const QString absolute = QDir(path).absolutePath();
    QDir().mkpath(absolute);
    return absolute;
}

} // namespace

QString app_data_dir() {
    return made(base_dir() + QStringLiteral("/Tavrin"));
}

QString documents_dir() {
    return made(app_data_dir() + QStringLiteral("/documents"));
}

QString generated_documents_dir() {
    return made(documents_dir() + QStringLiteral("/generated"));
}

QString register_index_dir() {
    return made(app_data_dir() + QStringLiteral("/register"));
}

QString settings_path() {
    return app_data_dir() + QStringLiteral("/settings.json");
}

} // namespace korvel
