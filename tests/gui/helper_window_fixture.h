/*
 * Runs the helper window in a test without a browser or the user's own files. SetUp() saves three
 * environment variables, redirects them, writes the service settings and sets a default script;
 * open_window() then builds the window around the factory of `runs`. A press of a start button
 * leads through that factory to a Run, whose run() hands the recorded inputs to the script; the
 * result comes back through on_completed(). A test therefore sets `browser_search` before opening
 * the window and the script before starting. TearDown() closes the window, waits for the runs to
 * be destroyed and then restores the environment.
 */
#pragma once

// A helper window on a scripted run: the home, configuration and application-data folders point at
// a temporary folder, the dialogs are scripted, and each run executes a script that the test
// writes (statuses, prompts, a result or a failure) on the window's real worker thread.

#include "helper/helper_records.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "scripted_dialogs.h"
#include "ui/kyvra_helper_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace korvel::testing {

// What a run was built with, without the callbacks.
struct RecordedInputs {
    // The field order must match the braced list in factory(), which fills this struct by
    // position. Two neighbouring strings swapped on one side would still compile and be recorded
    // under each other's names.
    std::filesystem::path pdf_path;
    std::string username;
    std::string password;
    bool fill_credentials = true;
    std::string browser_name;
    std::string connected_action;
    std::string connected_document_type;
    std::string connected_surname;
    std::string connected_first_name;
    std::string connected_tax_id;
    std::string connected_requested_category;
    std::string connected_protocol_number;
    bool pro = false;
};

// The runs a window builds, and the script each of them executes.
class FakeRuns {
public:
    using Script = std::function<helper::AutomationResult(helper::AutomationInputs&)>;

    // Copied into each Run as it is built, so a new script takes effect from the next start and
    // leaves a run under way alone. It must not be empty by then: calling an empty std::function
    // throws.
    Script script;

    // The returned factory captures `this`, so this object has to outlive every window that holds
    // it.
    helper::AutomationFactory factory() {
        return [this](helper::AutomationInputs inputs) -> std::unique_ptr<helper::AutomationRun> {
            {
                std::lock_guard lock(mutex_);
                built_.push_back({inputs.pdf_path, inputs.username, inputs.password, inputs.fill_credentials,
                                  inputs.browser_name, inputs.connected_action, inputs.connected_document_type,
                                  inputs.connected_surname, inputs.connected_first_name, inputs.connected_tax_id,
                                  inputs.connected_requested_category, inputs.connected_protocol_number,
                                  inputs.edition.pro_build});
            }
            // The inputs are moved here, after their fields were copied into the record; moved
            // earlier, the recorded strings could be empty. The lock is already released, as it
            // guards nothing but `built_`.
            return std::make_unique<Run>(std::move(inputs), script, finished_);
        };
    }

    // Returns a copy taken under the lock, so a test can go through it while another run is being
    // added.
    std::vector<RecordedInputs> built() {
        std::lock_guard lock(mutex_);
        return built_;
    }
    int finished() const { return *finished_; }

private:
    class Run : public helper::AutomationRun {
    public:
        Run(helper::AutomationInputs inputs, Script script, std::shared_ptr<std::atomic<int>> finished)
            : inputs_(std::move(inputs)), script_(std::move(script)), finished_(std::move(finished)) {}
        // Counted on destruction rather than at the end of run(), so a run whose script throws
        // counts too, and so does one that was built but never executed.
        ~Run() override { ++*finished_; }
        // An exception from the script passes straight through to the caller, which is how a test
        // plays a failure or a stop.
        helper::AutomationResult run() override { return script_(inputs_); }
        std::shared_ptr<webdriver::Session> driver() const override { return nullptr; }

    private:
        helper::AutomationInputs inputs_;
        Script script_;
        std::shared_ptr<std::atomic<int>> finished_;
    };

    std::mutex mutex_;
    std::vector<RecordedInputs> built_;
    // Shared with each Run, so the counter stays valid for a Run destroyed after this object.
    std::shared_ptr<std::atomic<int>> finished_ = std::make_shared<std::atomic<int>>(0);
};

inline helper::AutomationResult fake_result(const std::filesystem::path& pdf, bool uploaded,
                                            const std::string& message) {
    return helper::AutomationResult{nullptr, pdf, uploaded, message};
}

class HelperWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        for (const char* name : {"HOME", "APPDATA", "XDG_CONFIG_HOME"}) {
            // qgetenv() gives an empty value both for an unset variable and for one set to
            // nothing; the flag tells TearDown() whether to put the value back or to unset the
            // name.
            saved_env_.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        }
        qputenv("HOME", home_.path().toUtf8());
        qputenv("APPDATA", home_.filePath(QStringLiteral("AppData")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toUtf8());
        // An office whose services are set up and whose three browsers are installed; tests of
        // the set-up itself change these before opening the window.
        write_services_json();
        browser_search.path_list = stand_in_programs(
            {"firefox", "geckodriver", "google-chrome", "chromedriver", "microsoft-edge", "msedgedriver"},
            QStringLiteral("bin"));
        browser_search.usual_locations = false;
        runs.script = [](helper::AutomationInputs& inputs) {
            return fake_result(inputs.pdf_path, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
        };
    }

    void TearDown() override {
        // Comes before the environment is restored, so that whatever the window stores while
        // closing still goes to the temporary home.
        close_window();
        // No worker may outlive its test: a run still under way has been answered by now.
        EXPECT_TRUE(QTest::qWaitFor([this] { return runs.finished() == static_cast<int>(runs.built().size()); }, 5000));
        for (const auto& [name, value, was_set] : saved_env_) {
            if (was_set) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        }
    }

    // May be called repeatedly in one test: each call closes the previous window and starts with
    // new dialogs and no opened addresses. `completed`, `shown_before_completion` and the recorded
    // runs carry over, so a loop over editions clears or counts them itself.
    void open_window(const helper::EditionConfig& edition, std::optional<helper::ConnectedJob> job = std::nullopt) {
        close_window();
        dialogs = std::make_shared<ScriptedDialogs>();
        root_ = new QWidget;
        app = new ui::KyvraHelperApp(
            root_, edition, std::move(job), [this](const helper::AutomationResult& result) { on_completed(result); },
            runs.factory(), dialogs, browser_search);
        opened_urls.clear();
        app->set_url_opener([this](const QUrl& url) {
            opened_urls.push_back(url);
            // Read at each call, so a test can change the answer while the window is open.
            return open_succeeds;
        });
        root_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root_));
    }

    void close_window() {
        // Null when no window was opened or the last one is already gone, which lets open_window()
        // and TearDown() both call this freely.
        if (root_) {
            root_->close();
            // Carries out deletions that closing has queued. If `root_` was among them, its
            // QPointer is now null and the delete below does nothing.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete root_.data();
        }
    }

    virtual void on_completed(const helper::AutomationResult& result) {
        completed.push_back(result.verified_pdf);
        // Holds, at the same index as `completed`, how many boxes had been shown when the result
        // arrived, so a test can tell whether a box came before or after it.
        shown_before_completion.push_back(dialogs->shown.size());
    }

    template <typename T>
    T* find(const QString& name) const {
        T* widget = app->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(QString::fromLatin1(name)); }
    // Asks the window directly, because find() would record a failure for a button that is rightly
    // absent.
    bool has_button(const char* name) const { return app->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QLineEdit* entry(const char* name) const { return find<QLineEdit>(QString::fromLatin1(name)); }
    QCheckBox* checkbox(const char* name) const { return find<QCheckBox>(QString::fromLatin1(name)); }

    // A small file that starts like a PDF, in the temporary home.
    std::filesystem::path make_pdf(const QString& name, const std::string& head = "%PDF-1.4\n") {
        const std::filesystem::path path = helper::utf8_path(home_.filePath(name).toStdString());
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the path is returned. Another `head` gives a file without the PDF signature.
        std::ofstream(path, std::ios::binary) << head << "1 0 obj << >> endobj\n%%EOF\n";
        return path;
    }

    void fill_form(const std::filesystem::path& pdf, const QString& user = QStringLiteral("school"),
                   const QString& password = QStringLiteral("pa55 word")) {
        entry("pdf_entry")->setText(QString::fromStdString(helper::path_utf8(pdf)));
        entry("username")->setText(user);
        entry("password")->setText(password);
    }

    // Presses a start button and waits until the run has ended and its outcome was shown.
    void run_to_end(const char* start_button = "start") {
        button(start_button)->click();
        // The run must be under way as soon as the click returns, so a start that the window
        // refuses fails here; tests of a refusal click the button themselves.
        ASSERT_TRUE(app->running());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->running(); }, 5000));
    }

    QString home_path(const QString& name) const { return home_.filePath(name); }

    // services.json for services on loopback addresses, as the helper's settings dialog writes it.
    void write_services_json() {
        const std::filesystem::path path = helper::services_path();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << R"({"certification_service": "http://127.0.0.1:8001", )"
                                              << R"("taxisnet_sign_in": ["http://127.0.0.1:8002"], )"
                                              << R"("driving_school_portal": "http://127.0.0.1:8003"})";
    }

    // A folder of the home holding executable stand-ins of `names`; answers its path.
    std::string stand_in_programs(const std::vector<std::string>& names, const QString& folder) {
        // A separate `folder` keeps sets apart: programs put in "firefox-only" do not mix with the
        // six in "bin".
        const std::filesystem::path bin = helper::utf8_path(home_.filePath(folder).toStdString());
        std::filesystem::create_directories(bin);
        for (const std::string& name : names) {
            std::ofstream(bin / name) << "#!/bin/sh\nexit 0\n";
            std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
        }
        return helper::path_utf8(bin);
    }
    std::filesystem::path download_dir(const helper::EditionConfig& edition) const {
        return helper::download_directory(edition);
    }

    // Declared before the other members and so destroyed after them, since the window's factory
    // points into it.
    FakeRuns runs;
    helper::BrowserSearch browser_search;
    std::shared_ptr<ScriptedDialogs> dialogs;
    QPointer<ui::KyvraHelperApp> app;
    std::vector<QUrl> opened_urls;
    bool open_succeeds = true;
    std::vector<std::filesystem::path> completed;
    std::vector<std::size_t> shown_before_completion;

private:
    QTemporaryDir home_;
    QPointer<QWidget> root_;
    std::vector<std::tuple<const char*, QByteArray, bool>> saved_env_;
};

} // namespace korvel::testing
