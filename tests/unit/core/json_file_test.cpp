/*
 * Checks that JSON files are read within fixed limits and that output files are replaced through
 * temporaries. One list of hostile files goes through the plain reader, the project loader and the
 * catalogue loader, so the same bad input is checked as a problem code and as the Greek message a
 * user sees. The later tests follow a temporary from its creation beside the target, through
 * writing and publishing, to its removal. They judge the outcome by listing the folder, so each
 * test works in a temporary folder of its own.
 */
#include "core/catalogue.h"
#include "core/json_file.h"
#include "core/project_file.h"
#include "core/temporary_file.h"
#include "unit/hostile_json_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <set>

#ifndef _WIN32
#include <sys/file.h>
#endif

using namespace korvel;
using test::hostile_json_files;
using test::HostileJsonFile;

namespace {

// The name is taken as UTF-8 and may hold several folder levels, as "no/such/folder/out.pdf" does.
// Nothing is created here, so the path can also stand for a missing file.
std::filesystem::path path_in(const QTemporaryDir& dir, const char* name) {
    return std::filesystem::path(dir.filePath(QString::fromUtf8(name)).toStdString());
}

std::vector<std::string> names_in(const QTemporaryDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, and the tests compare with literal lists. The order is
    // by character code: "out.pdf.Ab3x-9.tmp" comes before "out.pdf.Ab3xZ.tmp" because '-' sorts
    // before 'Z'.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A refused file must leave the value null as well as name its problem, so that no half-read
// document reaches a caller. The time limit covers inputs on which a plain read could block or run
// on, such as a pipe or a device.
TEST(JsonFile, HostileFilesAreRefusedAtOnceWithTheirProblem) {
    QTemporaryDir dir;
    for (const HostileJsonFile& file : hostile_json_files()) {
        const auto path = path_in(dir, file.name.c_str());
        test::place(file, path);
        test::finishes_in_time(file.name, [&] {
            const JsonFileRead read = read_json_file(path);
            EXPECT_EQ(read.problem, file.problem) << file.name;
            EXPECT_TRUE(read.value.is_null()) << file.name;
        });
    }
}

// The limit itself is accepted and one level more is refused, for plain lists and for records
// alike. The number cases mark the edges of the types: 1e308 fits a double and 1e309 does not,
// while 18446744073709551615 and -9223372036854775808 are the largest unsigned and the smallest
// signed 64-bit integers.
TEST(JsonFile, NestingIsBoundedAtExactlyTheLimit) {
    const struct {
        std::string text;
        JsonFileRead::Problem problem;
    } cases[] = {
        {test::nested(MAX_JSON_DEPTH), JsonFileRead::NONE},
        {test::nested(MAX_JSON_DEPTH + 1), JsonFileRead::TOO_DEEP},
        {test::nested_records(MAX_JSON_DEPTH), JsonFileRead::NONE},
        {test::nested_records(MAX_JSON_DEPTH + 1), JsonFileRead::TOO_DEEP},
        // Depth, not the number of lists: many shallow lists one after the other are fine.
        {"[" +
             [] {
                 std::string many;
                 for (int i = 0; i < 100000; ++i) {
                     // Each "[[]]" adds two lists but, inside the outer list, reaches only depth
                     // 3. The text therefore holds 200001 lists without coming near the limit. The
                     // first element goes without a comma to keep the JSON valid.
                     many += i ? ",[[]]" : "[[]]";
                 }
                 return many;
             }() +
             "]",
         JsonFileRead::NONE},
        // Brackets inside texts are not nesting.
        {"{\"a\": \"" + std::string(10000, '[') + "\"}", JsonFileRead::NONE},
        // An unclosed document is refused for its depth before its end is reached.
        {std::string(10000, '['), JsonFileRead::TOO_DEEP},
        {"[1, 2", JsonFileRead::NOT_JSON},
        {"1e308", JsonFileRead::NONE},
        {"1e309", JsonFileRead::NOT_JSON},
        {std::string(400, '9'), JsonFileRead::NOT_JSON},
        {"18446744073709551615", JsonFileRead::NONE},
        {"-9223372036854775808", JsonFileRead::NONE},
    };
    for (const auto& c : cases) {
        const JsonFileRead read = parse_json_text(c.text);
        // The longest text here has about 500000 characters, so a failure shows only its first 60.
        EXPECT_EQ(read.problem, c.problem) << c.text.substr(0, 60);
    }
    // Writing the deepest accepted value back must give the same text, which shows that every
    // level was really built and not merely counted. The assertion stops the test first if parsing
    // failed, since there would be no value to compare.
    const JsonFileRead deepest = parse_json_text(test::nested(MAX_JSON_DEPTH));
    ASSERT_EQ(deepest.problem, JsonFileRead::NONE);
    EXPECT_EQ(deepest.value.dump(), test::nested(MAX_JSON_DEPTH));
}

TEST(JsonFile, AnErrorNamesItsByte) {
    const JsonFileRead huge = parse_json_text(R"({"version": 1e400})");
    EXPECT_EQ(huge.problem, JsonFileRead::NOT_JSON);
    // Bytes are counted from 1: the number 1e400 takes up bytes 13 to 17, and the error is
    // reported at its last digit, once the whole number has been read and found too large for a
    // double.
    EXPECT_EQ(huge.detail, QStringLiteral("17"));
    EXPECT_EQ(parse_json_text("[1, 2").detail, QStringLiteral("6")); // the end of the text counts as read
}

TEST(JsonFile, FilesAtTheSizeBoundAreRead) {
    QTemporaryDir dir;
    const auto path = path_in(dir, "bound.json");
    // The unnamed stream is closed at the end of this statement, so the three bytes are in the
    // file before resize_file extends it.
    std::ofstream(path, std::ios::binary) << "[1]";
    std::filesystem::resize_file(path, MAX_JSON_FILE_BYTES); // NUL bytes after the value
    const FileBytes bytes = read_bounded_file(path);
    EXPECT_EQ(bytes.problem, JsonFileRead::NONE);
    EXPECT_EQ(bytes.bytes.size(), MAX_JSON_FILE_BYTES);
    // The bound is inclusive: the file that was just read whole is refused once the limit is one
    // byte below its size.
    EXPECT_EQ(read_bounded_file(path, MAX_JSON_FILE_BYTES - 1).problem, JsonFileRead::TOO_LARGE);
    EXPECT_EQ(read_bounded_file(path_in(dir, "missing.json")).problem, JsonFileRead::UNREADABLE);
}

TEST(ProjectFile, HostileFilesGiveTheGreekInvalidFileMessage) {
    QTemporaryDir dir;
    // Keyed by the name of the hostile file. A file added to the shared list needs an entry here
    // too, because at() throws for an unknown name.
    const std::map<std::string, std::string> messages = {
        {"deep_lists", "Το αρχείο δεν είναι έγκυρο JSON: έχει περισσότερα από 512 επίπεδα εμφώλευσης."},
        {"deep_records", "Το αρχείο δεν είναι έγκυρο JSON: έχει περισσότερα από 512 επίπεδα εμφώλευσης."},
        {"deep_in_a_member", "Το αρχείο δεν είναι έγκυρο JSON: έχει περισσότερα από 512 επίπεδα εμφώλευσης."},
        {"huge_exponent", "Το αρχείο δεν είναι έγκυρο JSON (σφάλμα στο byte 17)."},
        {"huge_negative", "Το αρχείο δεν είναι έγκυρο JSON (σφάλμα στο byte 38)."},
        {"huge_integer", "Το αρχείο δεν είναι έγκυρο JSON (σφάλμα στο byte 5012)."},
        {"device", "Δεν ήταν δυνατή η ανάγνωση του αρχείου: δεν είναι κανονικό αρχείο."},
        {"pipe", "Δεν ήταν δυνατή η ανάγνωση του αρχείου: δεν είναι κανονικό αρχείο."},
        {"folder", "Δεν ήταν δυνατή η ανάγνωση του αρχείου: δεν είναι κανονικό αρχείο."},
        {"oversized", "Το αρχείο είναι μεγαλύτερο από το όριο των 64 MB για έργα."},
    };
    for (const HostileJsonFile& file : hostile_json_files()) {
        const auto path = path_in(dir, file.name.c_str());
        test::place(file, path);
        test::finishes_in_time(file.name, [&] {
            try {
                (void)load_project(QString::fromStdString(path.string()));
                ADD_FAILURE() << file.name << " was opened";
            } catch (const ProjectFileError& error) {
                EXPECT_EQ(error.what(), messages.at(file.name)) << file.name;
            }
        });
    }
}

TEST(Catalogue, HostileFilesGiveTheCataloguesGreekMessage) {
    QTemporaryDir dir;
    for (const HostileJsonFile& file : hostile_json_files()) {
        const auto path = path_in(dir, file.name.c_str());
        test::place(file, path);
        test::finishes_in_time(file.name, [&] {
            try {
                (void)CategoryCatalogue::load_file(QString::fromStdString(path.string()));
                ADD_FAILURE() << file.name << " was read";
            } catch (const CatalogueError& error) {
                // Only the word is looked for, not the whole sentence, so the messages may differ
                // by problem as long as they speak of the catalogue rather than of a project.
                EXPECT_NE(std::string(error.what()).find("κατάλογο"), std::string::npos) << error.what();
            }
        });
    }
}

TEST(TemporaryFile, WritersOfOneTargetGetTheirOwnTemporaries) {
    QTemporaryDir dir;
    const auto target = path_in(dir, "out.pdf");
    std::set<std::filesystem::path> seen;
    {
        // The inner block ends the life of all the writers before the folder is listed for the
        // last time; their destructors do the cleaning that is checked there.
        std::vector<std::unique_ptr<TemporaryFile>> writers;
        for (int i = 0; i < 20; ++i) {
            writers.push_back(std::make_unique<TemporaryFile>(target));
            // Being in the target's own folder lets the temporary be renamed onto the target
            // without crossing file systems.
            EXPECT_EQ(writers.back()->path().parent_path(), target.parent_path());
            EXPECT_TRUE(is_temporary_name_of(writers.back()->path().filename().string(), "out.pdf"));
            seen.insert(writers.back()->path());
        }
        EXPECT_EQ(seen.size(), 20u);
        writers[3]->write("third");
        // One temporary turns into out.pdf, so the folder still has 20 entries: 19 temporaries and
        // the target.
        writers[3]->publish();
        // Publishing leaves the other living writers' temporaries alone.
        EXPECT_EQ(names_in(dir).size(), 20u);
        // The second publication replaces the first one's file, so the last writer to publish
        // wins.
        writers[7]->write("seventh");
        writers[7]->publish();
        std::ifstream in(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "seventh");
    }
    // The writers that never published removed their own temporaries.
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"out.pdf"});
}

// Removal goes by the exact name: the target's name, then either ".tmp" alone or six letters or
// digits between dots and ".tmp". "xlsx" and "Ab3xZ" are too short, "Ab3x-9" has a dash, and the
// remaining two have another target or no ".tmp", so these five survive.
TEST(TemporaryFile, PublishingRemovesTheTemporariesOfKilledWriters) {
    QTemporaryDir dir;
    const auto target = path_in(dir, "out.pdf");
    // What killed writers leave: this writer's form and the fixed name of earlier versions;
    // other files that only look alike stay.
    for (const char* name : {"out.pdf.tmp", "out.pdf.Ab3xZ9.tmp", "out.pdf.000000.tmp", "out.pdf.xlsx.tmp",
                             "out.pdf.Ab3xZ.tmp", "out.pdf.Ab3x-9.tmp", "other.pdf.Ab3xZ9.tmp", "out.pdf.Ab3xZ9"}) {
        std::ofstream(path_in(dir, name)) << "left";
    }
    TemporaryFile writer(target);
    writer.write("new");
    writer.publish();
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"other.pdf.Ab3xZ9.tmp", "out.pdf", "out.pdf.Ab3x-9.tmp",
                                                       "out.pdf.Ab3xZ.tmp", "out.pdf.Ab3xZ9", "out.pdf.xlsx.tmp"}));
}

#ifndef _WIN32
TEST(TemporaryFile, ATemporaryHeldByALivingWriterIsNotAnOrphan) {
    QTemporaryDir dir;
    const auto target = path_in(dir, "out.xlsx");
    TemporaryFile living(target);
    // This name has the same form as a real temporary, but no writer holds the file. The name
    // alone therefore cannot decide which of the two may go.
    std::ofstream(path_in(dir, "out.xlsx.Zz9Zz9.tmp")) << "orphan";
    remove_stale_temporaries(target);
    EXPECT_TRUE(std::filesystem::exists(living.path()));
    EXPECT_FALSE(std::filesystem::exists(path_in(dir, "out.xlsx.Zz9Zz9.tmp")));
    living.write("done");
    living.publish();
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"out.xlsx"});
}
#endif

TEST(TemporaryFile, AFailedMoveKeepsTheTargetAndLeavesNoTemporary) {
    QTemporaryDir dir;
    const auto target = path_in(dir, "taken");
    std::filesystem::create_directories(target / "inside"); // a folder with content cannot be replaced
    {
        // The block makes the destructor run after the failed publish, and only then is the folder
        // checked for leftovers.
        TemporaryFile writer(target);
        writer.write("x");
        EXPECT_THROW(writer.publish(), std::system_error);
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"taken"});
    // Without the folder no temporary can be created, so the constructor itself throws and the
    // caller learns of it before writing anything.
    EXPECT_THROW(TemporaryFile(path_in(dir, "no/such/folder/out.pdf")), std::system_error);
}

#ifndef _WIN32
TEST(TemporaryFile, AReplacedFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const auto target = path_in(dir, "private.dee.json");
    std::ofstream(target) << "{}";
    // Set explicitly because the mode of a new file depends on the umask. Replacing puts a new
    // file in the old one's place, so the mode has to be carried over or a private file would
    // become readable by others.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(write_file_atomically(QString::fromStdString(target.string()), "{\"version\": 10}").isEmpty());
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // With the second argument true the temporary is restricted from its creation, before any
    // content is written, and not only once it is published.
    TemporaryFile owner_only(path_in(dir, "credentials.dat"), true);
    EXPECT_EQ(std::filesystem::status(owner_only.path()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
#endif
