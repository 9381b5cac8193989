// korvel-cli certify run as a user would: headless Chromium against the fake services, questions
// answered from a file, credentials from the environment, the result as one JSON line.

#include "e2e/browser_fixture.h"
#include "fake_services/fake_services.h"
#include "helper/browser_detection.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace korvel;

namespace {

// Starts the command-line program as a child process and judges each run by its exit status, its
// output lines, its error text, and the files and processes it leaves behind. The fixture gives a
// test its own temporary home, resets the shared fake services, writes their settings file into
// that home and makes a small PDF. certify() then runs the program to its end in that environment,
// and after the run also checks that the password was not printed and that no process of that home
// is left. Two tests drive QProcess themselves, because one needs another PATH and the other must
// kill the program midway.
constexpr const char* USERNAME = "cli-school-user";
// Mixes ASCII with Greek letters, so comparing it with what the service received also shows that
// the encoding survives the way from the environment to the sign-in form.
constexpr const char* PASSWORD = "cli-Μυστικό-5521";

// The instance is built on the first call and shared by the tests of this process, so a test must
// not rely on the state it finds. SetUp() skips before calling this when Chromium is absent, and
// then no service is started.
fake::FakeServices& services() {
    static fake::FakeServices instance;
    return instance;
}

// Standard output is kept as lines because tests look at the first and last of them; standard
// error stays whole, so that comparisons include the final newline.
struct CliResult {
    int exit_code = -1;
    std::vector<std::string> lines;
    std::string err;
};

// A final newline adds no empty element, but an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b". That is why lines.back() is the last line printed. Empty text gives an empty
// list.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Processes whose environment names `home`: the driver and browser that a run started inherit it.
std::vector<std::string> processes_with_home(const std::string& home) {
    std::vector<std::string> found;
    const std::string marker = "HOME=" + home;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries of /proc with purely numeric names; others, such as "self" or
        // "meminfo", are passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // A process may end during the scan, or belong to another user. Its environ then cannot be
        // read, the text stays empty and the process is not counted.
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(environ), std::istreambuf_iterator<char>()};
        // Entries in environ end with a NUL byte, and including it makes the whole value match.
        // Without it "/tmp/a" would also match "/tmp/ab", and XDG_CONFIG_HOME, which ends in
        // "HOME=" plus this home and "/config", would match too.
        if (text.find(marker + '\0') != std::string::npos) {
            std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
            const std::string command{std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>()};
            // The process number and the start of its command line serve to identify a leftover
            // process in a failure message.
            found.push_back(name + " " + command.substr(0, 100));
        }
    }
    return found;
}

class CliCertify : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp(), and the test body is then not run.
        if (!test::chromium_available()) {
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        }
        ASSERT_TRUE(home_.isValid());
        // What an earlier test sent must be gone, since one test expects that no credentials were
        // received at all.
        services().reset();
        fake::FakeConfig config;
        // The pretended user confirms the SMS after half a second, which lets a run get past that
        // wait by itself. The test of the killed run replaces this configuration to keep the
        // program waiting.
        config.user_confirms_sms_after_ms = 500;
        services().set_config(config);
        const std::filesystem::path home = home_.path().toStdString();
        // This has to be the folder that environment() names in XDG_CONFIG_HOME, or the program
        // would not find these settings.
        services().write_services_json(home / "config" / "KyvraPdfHelper" / "services.json");
        // The Greek file name takes a non-ASCII path through the command line as well.
        pdf_ = (home / "Δήλωση.pdf").string();
        // The unnamed stream is closed at the end of the statement, so the PDF is complete on disk
        // before a program reads it.
        std::ofstream(pdf_, std::ios::binary) << fake::make_pdf("Practice declaration");
    }

    // Puts a file in the test's home and returns its full path, ready to pass as an argument. A
    // file of the same name is replaced.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = (std::filesystem::path(home_.path().toStdString()) / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The program's environment: this test's home; `temp` its TMPDIR when given.
    QProcessEnvironment environment(bool with_credentials, const QString& temp = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home_.path());
        environment.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        environment.remove("APPDATA");
        // Credentials set on the machine that runs the tests are removed first; otherwise a run
        // asked to go without them would still find some.
        environment.remove("KYVRA_USERNAME");
        environment.remove("KYVRA_PASSWORD");
        if (with_credentials) {
            environment.insert("KYVRA_USERNAME", USERNAME);
            environment.insert("KYVRA_PASSWORD", QString::fromUtf8(PASSWORD));
        }
        if (!temp.isEmpty()) {
            environment.insert("TMPDIR", temp);
        }
        return environment;
    }

    // Runs "certify" with the given arguments to its end and collects the result. The checks on
    // the password and on leftover processes sit here, so each test that calls this gets them too.
    CliResult certify(const QStringList& args, bool with_credentials = true, const QString& temp = {}) {
        QProcess process;
        process.setProcessEnvironment(environment(with_credentials, temp));
        process.start(QStringLiteral(KORVEL_CLI), QStringList{"certify"} + args);
        // Closing standard input gives the program end-of-file if it tries to read an answer
        // there, instead of leaving it waiting until the timeout.
        process.closeWriteChannel();
        // EXPECT is used because ASSERT needs a function that returns void, and this one returns
        // the result.
        EXPECT_TRUE(process.waitForFinished(120000));
        CliResult run{process.exitCode(), split_lines(process.readAllStandardOutput().toStdString()),
                      process.readAllStandardError().toStdString()};
        for (const std::string& line : run.lines) {
            EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;
        }
        EXPECT_EQ(run.err.find(PASSWORD), std::string::npos);
        // The browser and its driver were closed before the program ended.
        // Chromium's crash handler leaves on its own a moment after the browser.
        std::vector<std::string> left;
        // Looks up to 50 times with 100 ms between looks, so about five seconds at most, and stops
        // as soon as nothing is left.
        for (int i = 0; i < 50; ++i) {
            left = processes_with_home(home_.path().toStdString());
            if (left.empty()) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Comparing with an empty list, rather than testing empty(), makes a failure print the
        // remaining processes.
        EXPECT_EQ(left, std::vector<std::string>());
        return run;
    }

    // Its path is the HOME of the started programs and so also the mark by which
    // processes_with_home() finds them. The folder is removed with the fixture object, together
    // with the settings and downloads inside it.
    QTemporaryDir home_;
    std::string pdf_;
};

// Declining the upload still counts as success: the status is 0, the certified PDF stays in the
// downloads folder, and the result says that nothing was uploaded.
TEST_F(CliCertify, proRunWithJobAndAnswersPrintsTheResult) {
    const std::string job = write("job.json", Json{{"version", 2},
                                                   {"target", "pro"},
                                                   {"action", "certify_upload"},
                                                   {"document_type", ""},
                                                   {"pdf_path", pdf_},
                                                   {"surname", "ΠΑΠΑΔΟΠΟΥΛΟΣ"},
                                                   {"first_name", "ΝΙΚΟΣ"},
                                                   {"protocol_number", "77/2025"},
                                                   {"requested_category", "Α"}}
                                                  .dump());
    // The hand-off asked for the upload; the declaration type is left unanswered ("-").
    const std::string answers = write("answers.txt", "-\n");
    const CliResult run = certify({"--browser", "Chrome", "--edition", "pro", "--job", QString::fromStdString(job),
                                   "--answers", QString::fromStdString(answers), "--headless"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Guards front() and back() below, which need lines to look at: progress messages first, the
    // JSON result last.
    ASSERT_GE(run.lines.size(), 3u);
    EXPECT_EQ(run.lines.front(), "Άνοιγμα ιδιωτικού παραθύρου Chrome…");
    // The name joins surname, first name, category and protocol number with underscores. The slash
    // in "77/2025" becomes an underscore as well, because a slash would start a new folder.
    const std::string expected_pdf = (std::filesystem::path(home_.path().toStdString()) / "Downloads" /
                                      "KyvraDrivingSchoolPro" / "ΠΑΠΑΔΟΠΟΥΛΟΣ_ΝΙΚΟΣ_Α_77_2025.pdf")
                                         .string();
    // Both sides are compared as parsed JSON, so key order and spacing do not matter.
    EXPECT_EQ(Json::parse(run.lines.back()),
              (Json{{"verified_pdf", expected_pdf},
                    {"uploaded_to_student", false},
                    {"message", "Η μεταφόρτωση ακυρώθηκε. Το ψηφιακά βεβαιωμένο PDF παραμένει αποθηκευμένο."}}));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(expected_pdf)));
    EXPECT_EQ(services().received().username, USERNAME);
    EXPECT_EQ(services().received().password, PASSWORD);
}

TEST_F(CliCertify, credentialFormOnAnotherHostEndsWithTheMessage) {
    // Only the list of accepted sign-in addresses is changed. The fake sign-in form stays where it
    // is and is therefore on a host outside that list.
    Json settings = services().services_json();
    settings["taxisnet_sign_in"] = Json::array({"https://www1.gsis.gr"});
    // Overwrites the settings that SetUp() wrote; the stream closes at the end of the statement,
    // before the program starts.
    std::ofstream(std::filesystem::path(home_.path().toStdString()) / "config" / "KyvraPdfHelper" / "services.json")
        << settings.dump();
    // "chromium" is the Linux name of the browser that "Chrome" drives.
    const CliResult run =
        certify({QString::fromStdString(pdf_), "--browser", "chromium", "--edition", "basic", "--headless"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Η σελίδα σύνδεσης δεν βρίσκεται σε επίσημη διεύθυνση Taxisnet (" +
                           services().taxisnet_origin() +
                           "). Οι κωδικοί δεν συμπληρώθηκαν. Ελέγξτε τις ρυθμίσεις υπηρεσιών ή συνδεθείτε "
                           "χειροκίνητα.\n");
    ASSERT_FALSE(run.lines.empty());
    // The last line is a progress message, not a JSON result: the run stopped at this step.
    EXPECT_EQ(run.lines.back(), "Μετάβαση στην επιλογή φορέα σύνδεσης…");
    // Confirms the refusal from the service's side as well: no credentials arrived there.
    EXPECT_FALSE(services().received().credentials_received);
}

TEST_F(CliCertify, refusesBeforeOpeningABrowser) {
    // The name ends in .pdf but the content is plain text, so a check of the extension alone would
    // let it through.
    const std::string not_pdf = write("notes.pdf", "plain text");
    struct Case {
        QStringList args;
        bool credentials;
        int exit_code;
        // Left empty when only the exit status matters, as in the case with the unknown option
        // --password.
        std::string err;
    };
    // Status 1 goes with a well-formed request that cannot be carried out, such as a bad PDF,
    // missing credentials or an unsupported browser. Status 2 goes with a command line that is
    // itself wrong.
    const std::vector<Case> cases = {
        {{QString::fromStdString(not_pdf), "--browser", "Chrome", "--edition", "basic"},
         true,
         1,
         "Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF.\n"},
        {{QString::fromStdString(pdf_), "--browser", "Chrome", "--edition", "basic"},
         false,
         1,
         "Δεν βρέθηκαν κωδικοί Taxisnet. Αποθηκεύστε τους από το παράθυρο του βοηθού ή ορίστε τα KYVRA_USERNAME και "
         "KYVRA_PASSWORD, ή χρησιμοποιήστε --manual-login.\n"},
        {{QString::fromStdString(pdf_), "--browser", "Opera", "--edition", "basic"},
         true,
         1,
         "Ο browser «Opera» δεν υποστηρίζεται. Το --browser δέχεται: Firefox, Chrome (ή chromium), \"Microsoft "
         "Edge\" (ή edge).\n"},
        {{QString::fromStdString(pdf_), "--browser", "Chrome", "--edition", "gold"},
         true,
         2,
         "Χρήση: korvel-cli certify PDF --browser ΟΝΟΜΑ --edition basic|pro [--upload-only] [--job JOB.json] "
         "[--answers ΑΡΧΕΙΟ] [--manual-login] [--headless]\n"},
        {{QString::fromStdString(pdf_), "--edition", "basic", "--password", "x"}, true, 2, ""},
    };
    for (const Case& c : cases) {
        const CliResult run = certify(c.args, c.credentials);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.args.join(' ').toStdString();
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
        // A run that opens a browser announces it on standard output, so no output at all shows
        // that it stopped earlier.
        EXPECT_TRUE(run.lines.empty());
    }
}

// A browser that is not installed: the command line has no list to choose from, so the message
// names the values --browser takes, after what to install.
TEST_F(CliCertify, aMissingBrowserNamesTheBrowserValues) {
    // PATH holds nothing; the installers' usual places are still searched, as the program does.
    const std::filesystem::path empty = std::filesystem::path(home_.path().toStdString()) / "empty-bin";
    std::filesystem::create_directories(empty);
    for (const char* browser : {"Firefox", "edge"}) {
        SCOPED_TRACE(browser);
        // Makes the same search as the started program will, with the empty folder as PATH, to
        // learn whether this browser can be found here.
        const helper::BrowserInstallation installation = helper::find_browser(
            helper::browser_name_from_alias(browser), helper::BrowserSearch{empty.string(), true});
        if (installation.installed()) {
            continue; // installed on this machine: nothing to name
        }
        // Credentials are supplied so that the missing browser is what stops the run, not missing
        // codes. PATH is replaced in this copy alone, which certify() has no parameter for.
        QProcessEnvironment env = environment(true);
        env.insert("PATH", QString::fromStdString(empty.string()));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(KORVEL_CLI), {"certify", QString::fromStdString(pdf_), "--browser", browser,
                                                   "--edition", "basic", "--headless"});
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(120000));
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(err, helper::missing_browser_message(installation, helper::BrowserChoice::CommandLine) + "\n");
        // The comparison above builds its expected text with the helper's own function, so this
        // check fixes the actual wording separately.
        EXPECT_NE(err.find("Αλλιώς δώστε άλλον browser στο --browser, που δέχεται: Firefox, Chrome (ή chromium), "
                           "\"Microsoft Edge\" (ή edge). Τεχνικά: "),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("λίστα"), std::string::npos) << err;
    }
}

// Folders directly inside `folder` whose names begin with `prefix`.
std::vector<std::string> folders_named(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> found;
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        // rfind with position 0 tries the match only at the start of the name, which makes it a
        // "begins with" test.
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            found.push_back(it->path().filename().string());
        }
    }
    return found;
}

// A run killed outright while it waits for the one-time code (SIGKILL: nothing of its own clean-up
// runs) takes its driver and browser with it within moments; the next run removes the temporary
// folders that the killed one could not.
TEST_F(CliCertify, aKilledRunLeavesNoDriverOrBrowserAndTheNextRunTidiesUp) {
    services().set_config(fake::FakeConfig{}); // nobody types the code: the run waits for it
    const std::filesystem::path home = home_.path().toStdString();
    // A temporary folder of its own keeps other programs' driver folders out of the counts below.
    const QString temp = home_.path() + "/tmp";
    std::filesystem::create_directories(temp.toStdString());
    const std::filesystem::path downloads = home / "Downloads" / "KyvraPdfHelper";

    QProcess process;
    process.setProcessEnvironment(environment(true, temp));
    process.start(QStringLiteral(KORVEL_CLI), {"certify", QString::fromStdString(pdf_), "--browser", "chromium",
                                               "--edition", "basic", "--headless"});
    ASSERT_TRUE(process.waitForStarted(30000));
    QByteArray output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // Ends when the message appears, when 90 seconds have passed, or when the program stops by
    // itself. Output is gathered in one buffer because a message may arrive in pieces.
    while (!output.contains("Αναμονή ολοκλήρωσης του SMS") && std::chrono::steady_clock::now() < deadline &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
    }
    // The kill proves something only if the run has reached this wait with its driver and browser
    // open, so the test stops here otherwise.
    ASSERT_TRUE(output.contains("Αναμονή ολοκλήρωσης του SMS")) << output.toStdString();
    // The program, its driver and the browser: all run with this test's home.
    ASSERT_GT(processes_with_home(home.string()).size(), 2u);
    ASSERT_EQ(folders_named(temp.toStdString(), "korvel-webdriver-").size(), 1u);
    ASSERT_EQ(folders_named(downloads, ".kyvra-session-").size(), 1u);

    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    ASSERT_TRUE(process.waitForFinished(5000));
    std::vector<std::string> left;
    const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Sleeps before each look, and gives the driver and browser about five seconds to disappear.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = processes_with_home(home.string());
    } while (!left.empty() && std::chrono::steady_clock::now() < gone_by);
    EXPECT_EQ(left, std::vector<std::string>());
    // What only the killed run could have removed is still there...
    EXPECT_EQ(folders_named(temp.toStdString(), "korvel-webdriver-").size(), 1u);
    EXPECT_EQ(folders_named(downloads, ".kyvra-session-").size(), 1u);

    // ...until the next run starts; this one ends early, on a service that answers with an error.
    fake::FakeConfig failing;
    failing.failing_path = "/start/";
    services().set_config(failing);
    // The same TMPDIR and home are passed again, since the next run can tidy only the folders it
    // looks in.
    const CliResult next = certify(
        {QString::fromStdString(pdf_), "--browser", "chromium", "--edition", "basic", "--headless"}, true, temp);
    EXPECT_EQ(next.exit_code, 1);
    EXPECT_EQ(next.err, "Η υπηρεσία ψηφιακής βεβαίωσης (" + services().certification_origin() +
                            ") δεν απαντά. Ελέγξτε τη σύνδεση στο διαδίκτυο ή τις «Ρυθμίσεις υπηρεσιών…».\n");
    // Empty lists mean that the killed run's folders are gone and that this run, though it failed,
    // left none of its own.
    EXPECT_EQ(folders_named(temp.toStdString(), "korvel-webdriver-"), std::vector<std::string>());
    EXPECT_EQ(folders_named(downloads, ".kyvra-session-"), std::vector<std::string>());
}

} // namespace
