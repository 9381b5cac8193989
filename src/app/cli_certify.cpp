// korvel-cli certify PDF --browser NAME --edition basic|pro [--upload-only] [--job JOB.json]
//                     [--answers FILE] [--manual-login] [--headless]
//
// One run of the certification helper without a window. Every status line goes to stdout as it
// comes; the run's questions are answered from the answers file, one line per question in order
// ("yes"/"no", an option's value, a text, a path, or a lone "-" for no answer), or from standard
// input when no file is given. The TAXISnet credentials come from the protected store, else from
// KYVRA_USERNAME and KYVRA_PASSWORD; never from arguments, which every user of the machine can read.
// At the end: {"verified_pdf": …, "uploaded_to_student": …, "message": …} on one line and exit
// status 0, or the Greek message on stderr and exit status 1 (2 for a wrong command line). The
// browser is closed before the program ends.

#include "app/cli_registry.h"
#include "core/json_file.h"
#include "core/records.h"
#include "helper/browser_detection.h"
#include "helper/connected_job.h"
#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/pdf_check.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using korvel::cli::print_error;
using korvel::cli::print_line;
using namespace korvel::helper;

constexpr const char* USAGE = "Χρήση: korvel-cli certify PDF --browser ΟΝΟΜΑ --edition basic|pro [--upload-only] "
                              "[--job JOB.json] [--answers ΑΡΧΕΙΟ] [--manual-login] [--headless]";

struct Arguments {
    std::string pdf;
    std::string browser;
    std::string edition;
    bool upload_only = false;
    std::string job;
    std::optional<std::string> answers;
    bool manual_login = false;
    bool headless = false;
};

std::optional<Arguments> parse(const std::vector<std::string>& args) {
    Arguments parsed;
    bool have_browser = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--browser" || arg == "--edition" || arg == "--job" || arg == "--answers") {
            const auto text = value();
            if (!text) {
                return std::nullopt;
            }
            if (arg == "--browser") {
                parsed.browser = *text;
                have_browser = true;
            } else if (arg == "--edition") {
                parsed.edition = *text;
            } else if (arg == "--job") {
                parsed.job = *text;
            } else {
                parsed.answers = *text;
            }
        } else if (arg == "--upload-only") {
            parsed.upload_only = true;
        } else if (arg == "--manual-login") {
            parsed.manual_login = true;
        } else if (arg == "--headless") {
            parsed.headless = true;
        } else if (arg.rfind("--", 0) != 0 && parsed.pdf.empty()) {
            parsed.pdf = arg;
        } else {
            return std::nullopt;
        }
    }
    if (!have_browser || (parsed.edition != "basic" && parsed.edition != "pro") ||
        (parsed.pdf.empty() && parsed.job.empty())) {
        return std::nullopt;
    }
    return parsed;
}

// Reads the hand-off job; a Greek message when it cannot be used.
ConnectedJob read_job(const std::string& path) {
    const korvel::FileBytes file = korvel::read_bounded_file(utf8_path(path));
    if (file.problem != korvel::JsonFileRead::NONE) {
        throw AutomationError("Το αρχείο εργασίας «" + path + "» δεν μπορεί να διαβαστεί.");
    }
    const korvel::Json json = korvel::parse_json_text(file.bytes).value;
    if (!json.is_object()) {
        throw AutomationError("Το αρχείο εργασίας «" + path + "» δεν είναι έγκυρο JSON.");
    }
    return ConnectedJob::from_json(json);
}

// Answers the run's questions one line at a time, in order.
class Answers {
public:
    explicit Answers(const std::optional<std::string>& path) {
        if (path) {
            file_.open(utf8_path(*path), std::ios::binary);
            if (!file_) {
                throw AutomationError("Το αρχείο απαντήσεων «" + *path + "» δεν μπορεί να διαβαστεί.");
            }
        }
#ifndef _WIN32
        interactive_ = !path && ::isatty(STDIN_FILENO) != 0;
#endif
    }

    std::optional<std::string> answer(const UiPrompt& prompt) {
        if (interactive_) {
            std::string question = "? " + prompt.title + ": " + prompt.message;
            for (const PromptOption& option : prompt.options) {
                question += " [" + option.value + " = " + option.label + "]";
            }
            if (prompt.kind == "yes_no") {
                question += " [yes/no]";
            }
            print_line(question);
        }
        std::string line;
        std::istream& in = file_.is_open() ? static_cast<std::istream&>(file_) : std::cin;
        const bool read = static_cast<bool>(std::getline(in, line));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // An exhausted answers file or a lone "-" is a question left unanswered, as a closed dialog.
        const bool unanswered = !read || line == "-";
        if (prompt.kind == "yes_no") {
            if (!unanswered && (line == PROMPT_YES || line == PROMPT_NO)) {
                return line;
            }
            return std::nullopt;
        }
        if (prompt.kind == "choice") {
            for (const PromptOption& option : prompt.options) {
                if (!unanswered && line == option.value) {
                    return line;
                }
            }
            return std::nullopt;
        }
        if (prompt.kind == "text") {
            return unanswered ? std::nullopt : std::optional<std::string>(line);
        }
        if (prompt.kind == "file") {
            return unanswered ? std::string() : line;
        }
        return std::nullopt;
    }

private:
    std::ifstream file_;
    bool interactive_ = false;
};

// The window's wording of a failure that is not the automation's own.
std::string failure_message(const std::exception& error) {
    if (dynamic_cast<const AutomationError*>(&error) != nullptr ||
        dynamic_cast<const CredentialStoreError*>(&error) != nullptr) {
        return error.what();
    }
    if (dynamic_cast<const korvel::webdriver::TimeoutError*>(&error) != nullptr) {
        return "Η σελίδα άργησε να ανταποκριθεί. Ελέγξτε τον ανοιχτό browser και δοκιμάστε ξανά.";
    }
    return "Παρουσιάστηκε απρόβλεπτο σφάλμα. Ο browser έμεινε ανοιχτός στο σημείο όπου σταμάτησε η διαδικασία.";
}

// The credentials for the run, which then owns the only copy: the store first, else the
// environment. The variables are removed at once so that the driver and the browser, which
// inherit this process's environment, never hold the password.
Credentials take_credentials(bool needed) {
    const char* username = std::getenv("KYVRA_USERNAME");
    const char* password = std::getenv("KYVRA_PASSWORD");
    Credentials from_environment(username ? username : "", password ? password : "");
#ifdef _WIN32
    _putenv_s("KYVRA_USERNAME", "");
    _putenv_s("KYVRA_PASSWORD", "");
#else
    ::unsetenv("KYVRA_USERNAME");
    ::unsetenv("KYVRA_PASSWORD");
#endif
    if (!needed) {
        return {};
    }
    if (auto stored = load_credentials()) {
        return std::move(*stored);
    }
    if (from_environment.username.empty() || from_environment.password.empty()) {
        throw AutomationError("Δεν βρέθηκαν κωδικοί Taxisnet. Αποθηκεύστε τους από το παράθυρο του βοηθού ή ορίστε "
                              "τα KYVRA_USERNAME και KYVRA_PASSWORD, ή χρησιμοποιήστε --manual-login.");
    }
    return from_environment;
}

int certify_command(const std::vector<std::string>& args) {
    const std::optional<Arguments> arguments = parse(args);
    if (!arguments) {
        print_error(USAGE);
        return 2;
    }
    std::unique_ptr<AutomationRun> run;
    int status = 1;
    try {
        AutomationInputs inputs;
        std::string pdf = arguments->pdf;
        if (!arguments->job.empty()) {
            const ConnectedJob job = read_job(arguments->job);
            if (pdf.empty()) {
                pdf = job.pdf_path;
            }
            inputs.connected_action = job.action;
            inputs.connected_document_type = job.document_type;
            inputs.connected_surname = job.surname;
            inputs.connected_first_name = job.first_name;
            inputs.connected_tax_id = job.tax_id;
            inputs.connected_requested_category = job.requested_category;
            inputs.connected_protocol_number = job.protocol_number;
        }
        if (arguments->upload_only) {
            inputs.connected_action = "upload_only";
        }
        inputs.pdf_path = validate_pdf(pdf);
        inputs.edition = arguments->edition == "pro" ? PRO_EDITION : BASIC_EDITION;
        inputs.browser_name = browser_name_from_alias(arguments->browser);
        if (std::find(SUPPORTED_BROWSERS.begin(), SUPPORTED_BROWSERS.end(), inputs.browser_name) ==
            SUPPORTED_BROWSERS.end()) {
            throw AutomationError("Ο browser «" + arguments->browser + "» δεν υποστηρίζεται. Το --browser δέχεται: " +
                                  command_line_browsers() + ".");
        }
        inputs.headless = arguments->headless;
        inputs.fill_credentials = !arguments->manual_login;
        Credentials credentials = take_credentials(inputs.fill_credentials);
        inputs.username = credentials.username;
        inputs.password = credentials.password;
        credentials.clear();

        auto answers = std::make_shared<Answers>(arguments->answers);
        inputs.status = [](const std::string& line) { print_line(line); };
        inputs.prompt = [answers](const std::shared_ptr<UiPrompt>& prompt) { return answers->answer(*prompt); };

        run = make_kyvra_automation(std::move(inputs));
        const AutomationResult result = run->run();
        print_line(korvel::Json{{"verified_pdf", path_utf8(result.verified_pdf)},
                                {"uploaded_to_student", result.uploaded_to_student},
                                {"message", result.message}}
                       .dump());
        status = 0;
    } catch (const BrowserNotInstalled& error) {
        // The window's message points at its list; here the choice is --browser.
        print_error(missing_browser_message(error.installation(), BrowserChoice::CommandLine));
    } catch (const std::exception& error) {
        print_error(failure_message(error));
    }
    // Without a window to hand it to, the browser that the run left open is closed here.
    if (run) {
        if (const auto session = run->driver()) {
            session->quit();
        }
    }
    return status;
}

const korvel::cli::Registration registration("certify", certify_command);

} // namespace
