/*
 * Tests how settings.json is located, read and written. A case puts raw bytes at settings_path()
 * and compares what load_settings() returns with a default Settings or with chosen members.
 * Damaged input must read as defaults, while a failed write must reach the caller as a
 * StorageError.
 */
#include "core/json_file.h"
#include "storage/data_folder.h"
#include "storage/settings_store.h"
#include "storage/storage_error.h"
#include "storage_fixture.h"
#include "unit/hostile_json_files.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace korvel;

using SettingsFile = DataFolderTest;

TEST_F(SettingsFile, FoldersLiveUnderTheDataHomeAndAreCreatedWhenAsked) {
    const QString base = data_home.path() + QStringLiteral("/Tavrin");
    // Must run before generated_documents_dir(), which creates the folder as a side effect of
    // being asked for it.
    EXPECT_FALSE(QDir(base).exists());
    EXPECT_EQ(generated_documents_dir(), base + QStringLiteral("/documents/generated"));
    EXPECT_TRUE(QDir(base + QStringLiteral("/documents/generated")).exists());
    EXPECT_EQ(settings_path(), base + QStringLiteral("/settings.json"));
}

TEST_F(SettingsFile, MissingOrDamagedFilesReadAsDefaults) {
    EXPECT_EQ(load_settings(), Settings{});
    // In turn: a list at the top level, an object cut short, a byte order mark before a sound
    // object, a lone UTF-8 lead byte, and valid JSON that is not an object.
    const QByteArray damaged[] = {"[1, 2]", "{\"school_name\": ", "\xEF\xBB\xBF{\"school_name\": \"Σχολή\"}",
                                  "{\"school_name\": \"\xE1\"}", "\"text\""};
    for (const QByteArray& bytes : damaged) {
        write_settings(bytes);
        EXPECT_EQ(load_settings(), Settings{}) << bytes.toStdString();
    }
}

TEST_F(SettingsFile, SignersStandInForEachOther) {
    write_settings(R"({"study_director": " Διευθυντής "})");
    Settings s = load_settings();
    // The missing signer is filled with the trimmed name, while the one that was given keeps its
    // spaces.
    EXPECT_EQ(s.school.school_owner, "Διευθυντής");
    EXPECT_EQ(s.school.study_director, " Διευθυντής ");
    EXPECT_TRUE(s.has_school_owner);
    // A signer made only of spaces counts as missing.
    write_settings(R"({"school_owner": "Ιδιοκτήτης", "study_director": "  "})");
    s = load_settings();
    EXPECT_EQ(s.school.study_director, "Ιδιοκτήτης");
    write_settings(R"({"school_owner": "Α", "study_director": "Β"})");
    s = load_settings();
    EXPECT_EQ(s.school.school_owner, "Α");
    EXPECT_EQ(s.school.study_director, "Β");
}

TEST_F(SettingsFile, UnknownMembersSurviveAndListsAreChecked) {
    // Both lists have the wrong type here, a string and an object, and must load as empty lists.
    write_settings(R"({"theme": {"dark": true}, "instructors": "Α", "vehicles": {"plate": "Χ"},
                       "school_name": "Σχολή", "zeta": [1]})");
    const Settings s = load_settings();
    EXPECT_TRUE(s.instructors.empty());
    EXPECT_EQ(s.vehicles, Json::array());
    save_settings(s);
    const QByteArray text = read_settings();
    EXPECT_FALSE(text.endsWith('\n'));
    // Known members are written first, although theme led the input; the unknown ones follow at
    // the end.
    EXPECT_TRUE(text.startsWith("{\n  \"instructors\": [],\n  \"vehicles\": [],\n  \"school_name\": \"Σχολή\""));
    EXPECT_TRUE(text.endsWith("\"theme\": {\n    \"dark\": true\n  },\n  \"zeta\": [\n    1\n  ]\n}"));
    EXPECT_EQ(load_settings(), s);
}

TEST_F(SettingsFile, WriteFailuresReachTheCaller) {
    QDir().mkpath(settings_path()); // a folder where the file should be
    Settings s;
    s.school.school_name = "Σχολή";
    EXPECT_THROW(save_settings(s), StorageError);
}

TEST_F(SettingsFile, HostileFilesReadAsDefaultsAtOnce) {
    const std::filesystem::path path(settings_path().toStdString());
    std::filesystem::create_directories(path.parent_path());
    for (const test::HostileJsonFile& file : test::hostile_json_files()) {
        test::place(file, path);
        test::finishes_in_time(file.name, [&] { EXPECT_EQ(load_settings(), Settings{}) << file.name; });
    }
}
