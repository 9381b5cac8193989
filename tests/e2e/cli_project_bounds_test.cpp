// Every project command on files at and past the bounds of a project (programs, lessons), on a
// disk that fills up, and with an output that names no file: each ends within 20 s and 1 GB with
// the exit status of korvel-cli's one rule and a Greek message, and writes nothing it was not
// asked for.

#include "core/project_file.h"
#include "e2e/measured_cli.h"
#include "unit/large_project_files.h"

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvel;
using test::MeasuredRun;
using test::run_cli_measured;

namespace {

// Peak memory is measured in kilobytes: 1024 × 1024 KB is 1 GB.
constexpr long MEMORY_ALLOWED_KB = 1024 * 1024;

// Every command that reads a project, with the place of the project in its arguments.
std::vector<std::vector<std::string>> project_commands(const std::string& project, const std::string& out) {
    // The output name comes without an extension and each export adds its own. Theory and practice
    // share the resulting name, so the later export must be able to replace the earlier one's
    // file.
    return {
        {"validate", project},
        {"validate", project, "--practice"},
        {"fingerprint", project, "--type", "theory"},
        {"fingerprint", project, "--type", "practice"},
        {"export-theory", project, out + ".pdf"},
        {"export-practice", project, out + ".pdf"},
        {"export-xlsx", project, out + ".xlsx"},
        {"export-practice-xlsx", project, out + ".xlsx"},
    };
}

// Puts the arguments on one line for failure messages, so that a failed expectation shows which
// command it belongs to.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) {
        text += (text.empty() ? "" : " ") + arg;
    }
    return text;
}

// Writes the JSON directly instead of through save_project, so the test alone decides what the
// file holds, even past the bounds. The stream is a temporary and closes at the end of the
// statement, before a command reads the file.
void write_json(const std::string& path, const Json& project) {
    std::ofstream(path, std::ios::binary) << project.dump();
}

// Looks for at least one character of the Greek and Coptic block, U+0370 to U+03FF.
bool has_greek(const std::string& text) {
    return QString::fromStdString(text).contains(QRegularExpression(QStringLiteral("[\\x{0370}-\\x{03FF}]")));
}

// The message without the paths it quotes («…») has no Latin word in it: no system or library
// text in English reached the user.
bool no_english(const std::string& message) {
    QString text = QString::fromStdString(message);
    // Quoted paths go first, because temporary folders have Latin names that would otherwise count
    // as English.
    text.remove(QRegularExpression(QStringLiteral("«[^»]*»")));
    // These two names are written in Latin letters in Greek text as well, so they are allowed.
    text.remove(QStringLiteral("PDF")).remove(QStringLiteral("Excel"));
    return !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// Makes an array of equal copies, a cheap way to get a list of a chosen length from one valid
// element.
Json repeated(const Json& item, std::size_t count) {
    Json list = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(item);
    }
    return list;
}

// Gives each test its own folder and a runner that applies the time and memory bounds to every
// command, so the tests themselves check only status, messages and files.
class CliProjectBounds : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    // The 20 seconds and the memory bound are expectations, not assertions, so the result is still
    // returned and the caller's checks run too. The file size limit is off unless a test sets it.
    MeasuredRun run(const std::vector<std::string>& args, rlim_t file_size_limit = RLIM_INFINITY) const {
        const MeasuredRun done = run_cli_measured(args, dir.path().toStdString(), 20, file_size_limit);
        EXPECT_FALSE(done.timed_out) << joined(args) << ": still running after 20 s";
        EXPECT_LT(done.peak_kb, MEMORY_ALLOWED_KB) << joined(args);
        return done;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(CliProjectBounds, FilesAtTheBoundsAreReadAndExported) {
    // Each bound is reached on its own: as many programs as allowed with few lessons, then one
    // program with as many lessons as allowed. Both files must still be accepted, as the bounds
    // are inclusive.
    const struct {
        const char* name;
        test::ProjectSize size;
    } cases[] = {
        {"programs", {MAX_PROJECT_PROGRAMS, 2}},
        {"lessons", {1, MAX_PROGRAM_LESSONS}},
    };
    for (const auto& c : cases) {
        const std::string project = path(std::string(c.name) + ".dee.json");
        write_json(project, test::sized_project(c.size));
        const std::string out = path(std::string(c.name) + "-out");
        for (const auto& args : project_commands(project, out)) {
            const MeasuredRun done = run(args);
            const std::string& command = args[0];
            if (command == "validate") {
                // A check may find messages (1); it never refuses the file (2).
                EXPECT_TRUE(done.exit_code == 0 || done.exit_code == 1) << joined(args) << ": " << done.err;
                EXPECT_EQ(done.err, "") << joined(args);
            } else {
                EXPECT_EQ(done.exit_code, 0) << joined(args) << ": " << done.err;
                EXPECT_EQ(done.err, "") << joined(args);
            }
            if (command == "fingerprint") {
                const std::size_t programs = c.size.programs;
                // One line per program for either type, so the sized project must hold as many
                // practice programs as theory programs.
                EXPECT_EQ(std::count(done.out.begin(), done.out.end(), '\n'), static_cast<long>(programs));
            }
        }
        EXPECT_TRUE(std::filesystem::exists(out + ".pdf")) << c.name;
        EXPECT_TRUE(std::filesystem::exists(out + ".xlsx")) << c.name;
    }
}

TEST_F(CliProjectBounds, FilesPastTheBoundsAreRefusedAtOnceWithTheirCount) {
    Json long_program = test::sized_project({1, 1});
    // Only the program's own list grows; the project's top-level lesson list keeps its single
    // entry. The refusal must therefore name theory program 1 and its 100000 lessons, not the
    // top-level count.
    long_program["theory_programs"][0]["lessons"] = repeated(long_program["lessons"][0], 100000);
    // The two theory programs stay within the bound, so the 10000 practice programs are the sole
    // reason for refusal.
    Json many_practice = test::sized_project({2, 1});
    many_practice["practice_programs"] = repeated(many_practice["practice_programs"][0], 10000);
    const struct {
        const char* name;
        Json project;
        // The piece of the message that names the count, such as 51 programs where 50 are allowed
        // or 1001 lessons where 1000 are.
        const char* count;
    } cases[] = {
        {"one-program-too-many", test::sized_project({MAX_PROJECT_PROGRAMS + 1, 1}), "έχει 51 θεωρητικά προγράμματα"},
        {"thousands-of-programs", test::sized_project({2000, 1}), "έχει 2000 θεωρητικά προγράμματα"},
        {"practice-programs", many_practice, "έχει 10000 προγράμματα πρακτικών"},
        {"one-lesson-too-many", test::sized_project({1, MAX_PROGRAM_LESSONS + 1}), "έχει 1001 θεωρητικά μαθήματα"},
        {"a-hundred-thousand-lessons", long_program, "το θεωρητικό πρόγραμμα 1 έχει 100000 μαθήματα"},
    };
    for (const auto& c : cases) {
        const std::string project = path(std::string(c.name) + ".dee.json");
        write_json(project, c.project);
        // Compared again after all the commands, to show that a refused project file keeps its
        // size.
        const auto before = std::filesystem::file_size(project);
        const std::string out = path(std::string(c.name) + "-out");
        for (const auto& args : project_commands(project, out)) {
            const MeasuredRun done = run(args);
            // The bounds belong to reading the project, so practice commands also refuse a file
            // whose theory part is too large, and the other way round.
            EXPECT_EQ(done.exit_code, 2) << joined(args) << ": " << done.err;
            EXPECT_EQ(done.out, "") << joined(args);
            EXPECT_EQ(done.err.rfind("Δεν ήταν δυνατό να ανοίξει το έργο: Το αρχείο δεν είναι έγκυρο έργο: ", 0), 0u)
                << joined(args) << ": " << done.err;
            EXPECT_NE(done.err.find(c.count), std::string::npos) << joined(args) << ": " << done.err;
            EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << joined(args);
        }
        EXPECT_FALSE(std::filesystem::exists(out + ".pdf")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out + ".xlsx")) << c.name;
        EXPECT_EQ(std::filesystem::file_size(project), before) << c.name;
    }
}

TEST_F(CliProjectBounds, AFullDiskGivesOneGreekReasonAndLeavesNoFile) {
    const std::string project = path("project.dee.json");
    // Three programs of 40 lessons, so that each document outgrows the 4096 bytes allowed below.
    write_json(project, test::sized_project({3, 40}));
    for (const char* command : {"export-theory", "export-practice", "export-xlsx", "export-practice-xlsx"}) {
        const bool pdf = std::string(command).find("xlsx") == std::string::npos;
        const std::string out = path(std::string(command) + (pdf ? ".pdf" : ".xlsx"));
        // Room for the messages, not for the document.
        const MeasuredRun done = run({command, project, out}, 4096);
        EXPECT_EQ(done.exit_code, 1) << command << ": " << done.err;
        // The message must quote the full path the user gave, not that of an intermediate file.
        EXPECT_EQ(done.err.rfind("Αποτυχία εξαγωγής: Δεν ήταν δυνατή η εγγραφή του αρχείου «" + out + "»: ", 0), 0u)
            << command << ": " << done.err;
        EXPECT_NE(done.err.find("το αρχείο ξεπερνά το μέγιστο μέγεθος που επιτρέπεται"), std::string::npos)
            << command << ": " << done.err;
        EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1) << command << ": " << done.err;
        EXPECT_TRUE(no_english(done.err)) << command << ": " << done.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << command;
    }
    // Also looks for leftovers under other names: a failed export must not leave a .tmp file
    // beside its target.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST_F(CliProjectBounds, TheOutputIsTheFileNamedOrARefusal) {
    const std::string project = path("project.dee.json");
    write_json(project, test::sized_project({1, 3}));
    // A folder whose name looks like a file with an extension, to show that the command looks at
    // what the path is and not just at its name.
    std::filesystem::create_directories(path("x.out"));
    std::filesystem::create_directories(path("out"));

    for (const auto& [command, extension] :
         {std::pair{"export-theory", ".pdf"}, std::pair{"export-practice", ".pdf"}, std::pair{"export-xlsx", ".xlsx"},
          std::pair{"export-practice-xlsx", ".xlsx"}}) {
        SCOPED_TRACE(command);
        // No name, a folder, a path that ends in a separator: refused before anything is read.
        for (const std::string& nowhere : {std::string(), path("x.out"), path("new") + "/"}) {
            const MeasuredRun done = run({command, project, nowhere});
            EXPECT_EQ(done.exit_code, 2) << nowhere << ": " << done.err;
            EXPECT_EQ(done.err.rfind("Μη έγκυρη έξοδος «" + nowhere + "»: ", 0), 0u) << done.err;
            EXPECT_TRUE(has_greek(done.err) && no_english(done.err)) << done.err;
        }
        // The files a command might have made from such a path must be absent too: x.pdf in place
        // of x.out, a file named only .pdf, or the new folder.
        EXPECT_TRUE(std::filesystem::is_empty(path("x.out")));
        EXPECT_FALSE(std::filesystem::exists(path("x") + extension));
        EXPECT_FALSE(std::filesystem::exists(path(extension)));
        EXPECT_FALSE(std::filesystem::exists(path("new")));

        // A name with an extension of its own is written as it stands; a bare name gets the
        // command's extension, as the save dialogs give it.
        const std::string other = std::string(extension) == ".pdf" ? ".xlsx" : ".pdf";
        const std::string named = path("out/report") + other;
        EXPECT_EQ(run({command, project, named}).exit_code, 0);
        EXPECT_TRUE(std::filesystem::exists(named));
        EXPECT_FALSE(std::filesystem::exists(path("out/report") + extension));
        // Removed because another command of the loop uses the same name; a leftover would let its
        // existence check pass without a new file.
        std::filesystem::remove(named);

        EXPECT_EQ(run({command, project, path("out/bare")}).exit_code, 0);
        EXPECT_TRUE(std::filesystem::exists(path("out/bare") + extension));
        // The extension is added to the name, and no second file without it may remain.
        EXPECT_FALSE(std::filesystem::exists(path("out/bare")));
        // Cleared for the same reason, as two commands share each extension.
        std::filesystem::remove(path("out/bare") + extension);
    }
}
