/*
 * Loads the settings record from its JSON file, falling back to defaults, and writes it back
 * whole. Loading reports no problem to the caller, while a failed save throws.
 */
#include "storage/settings_store.h"

#include "core/json_file.h"
#include "storage/data_folder.h"
#include "storage/storage_error.h"

#include <QDir>
#include <QFileInfo>

namespace korvel {

Settings load_settings() {
    const QString path = settings_path();
    Settings settings;
    if (QFileInfo::exists(path)) {
        const JsonFileRead read = read_json_file(path);
        // Text that does not parse and a top level that is no object both leave the defaults
        // untouched.
        if (read.problem == JsonFileRead::NONE && read.value.is_object()) {
            settings = Settings::from_json(read.value);
        }
    }
    // Reading starts from the defaults, which carry every school member.
    settings.has_school_owner = true;
    SchoolFields& school = settings.school;
    // Both names are taken before either field changes, so at most one of the branches below runs.
    // A name of blanks alone counts as missing; two missing names stay as they are.
    const std::string owner = trimmed(school.school_owner);
    const std::string director = trimmed(school.study_director);
    if (owner.empty() && !director.empty()) {
        school.school_owner = director;
    }
    if (director.empty() && !owner.empty()) {
        school.study_director = owner;
    }
    return settings;
}

void save_settings(const Settings& settings) {
    const QString path = settings_path();
    // The writer reports failure as text; an empty string means the file was written.
    const QString error = write_file_atomically(path, json_file_text(settings.to_json()));
    if (!error.isEmpty()) {
        throw StorageError("Δεν ήταν δυνατή η αποθήκευση των ρυθμίσεων στο " +
                           QDir::toNativeSeparators(path).toStdString() + ": " + error.toStdString());
    }
}

} // namespace korvel
