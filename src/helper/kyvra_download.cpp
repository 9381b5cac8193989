// Saving the certified PDF: waiting for the service's "Αποθήκευση", getting the file onto disk
// without the browser's save dialog, naming it after the candidate in the edition's download
// folder, and asking the user for the file when no automatic way found it.

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"
#include "helper/webdriver/wait.h"

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace korvel::helper {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t NAME_PIECE_LIMIT = 48;
constexpr std::size_t BASE_NAME_LIMIT = 150;
#ifndef _WIN32
// Linux and macOS limit a file name to 255 bytes, not characters: 150 Greek letters take 300. The
// base name must leave room for " (9999).pdf", or the certified PDF could not be stored at all and
// would vanish with the session folder.
constexpr std::size_t BASE_NAME_BYTE_LIMIT = 255 - std::char_traits<char>::length(" (9999).pdf");
#endif
constexpr int LAST_NAME_COUNTER = 9999;
constexpr char FALLBACK_BASE_NAME[] = "kyvra_document";

constexpr std::chrono::milliseconds DOWNLOAD_POLL_INTERVAL{500};
// Three equal sizes in a row, about one second of stillness, mark a download as finished: Firefox
// writes into the final name while the bytes arrive.
constexpr int STILL_POLLS = 3;
constexpr auto SAVE_CLICK_TIMEOUT = std::chrono::seconds(30);
// Long enough for a few megabytes over a slow government connection.
constexpr auto DIRECT_DOWNLOAD_SCRIPT_TIMEOUT = std::chrono::seconds(90);

constexpr char PDF_MAGIC[] = "%PDF-";
constexpr std::size_t PDF_MAGIC_SIZE = 5;

constexpr char SAVE_ACTION[] = "Αποθήκευση";

// The page fetches the PDF itself, so the request carries the signed-in session's cookies and
// never reaches the browser's download machinery (no «Αποθήκευση ως» window, no download folder).
// The answer names its failure "failure": an "error" member would read as a WebDriver error reply.
constexpr char DIRECT_DOWNLOAD_SCRIPT[] = R"JS(
const address = arguments[0];
const done = arguments[arguments.length - 1];
fetch(address, {credentials: 'include', cache: 'no-store'})
    .then(function (response) {
        if (!response.ok) {
            throw new Error('HTTP ' + response.status);
        }
        return response.blob();
    })
    .then(function (blob) {
        const reader = new FileReader();
        reader.onload = function () { done({ok: true, data: String(reader.result)}); };
        reader.onerror = function () { done({ok: false, failure: 'FileReader'}); };
        reader.readAsDataURL(blob);
    })
    .catch(function (error) { done({ok: false, failure: String(error)}); });
)JS";

std::u32string to_code_points(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU32String();
}

std::string to_utf8(const std::u32string& text) {
    return QString::fromStdU32String(text).toStdString();
}

bool is_space(char32_t c) {
    return QChar::isSpace(c);
}

bool is_edge_junk(char32_t c) {
    return c == U' ' || c == U'.' || c == U'_';
}

bool is_forbidden_in_name(char32_t c) {
    return c < 32 || std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos;
}

std::u32string strip(std::u32string text, bool (*junk)(char32_t), bool leading = true) {
    while (!text.empty() && junk(text.back())) {
        text.pop_back();
    }
    std::size_t first = 0;
    while (leading && first < text.size() && junk(text[first])) {
        ++first;
    }
    return text.substr(first);
}

QString qt_path(const fs::path& path) {
    return QString::fromStdString(path_utf8(path));
}

bool is_pdf_name(const fs::path& path) {
#ifdef _WIN32
    // Names on Windows ignore case, and so does matching "*.pdf" there.
    return qt_path(path.extension()).toLower() == QStringLiteral(".pdf");
#else
    return path.extension() == ".pdf";
#endif
}

bool has_pdf_extension(const fs::path& path) {
    return qt_path(path.extension()).toLower() == QStringLiteral(".pdf");
}

long long modification_ns(fs::file_time_type time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

struct FolderEntry {
    fs::path path;
    std::uintmax_t size = 0;
    long long modified_ns = 0;
};

// The "*.pdf" files directly inside `folder`; a file that cannot be examined is left out, and a
// missing folder has none.
std::vector<FolderEntry> pdf_files_in(const fs::path& folder) {
    std::vector<FolderEntry> files;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (!is_pdf_name(path)) {
            continue;
        }
        std::error_code item_ec;
        if (!fs::is_regular_file(path, item_ec)) {
            continue;
        }
        FolderEntry entry;
        entry.size = fs::file_size(path, item_ec);
        if (item_ec) {
            continue;
        }
        const auto modified = fs::last_write_time(path, item_ec);
        if (item_ec) {
            continue;
        }
        entry.modified_ns = modification_ns(modified);
        entry.path = fs::absolute(path, item_ec);
        if (item_ec) {
            continue;
        }
        files.push_back(std::move(entry));
    }
    return files;
}

enum class MagicCheck { Pdf, NotPdf, Unreadable };

MagicCheck check_pdf_magic(const fs::path& path) {
    QFile file(qt_path(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return MagicCheck::Unreadable;
    }
    char head[PDF_MAGIC_SIZE] = {};
    const qint64 read = file.read(head, static_cast<qint64>(PDF_MAGIC_SIZE));
    if (read < 0) {
        return MagicCheck::Unreadable;
    }
    if (read < static_cast<qint64>(PDF_MAGIC_SIZE) || std::memcmp(head, PDF_MAGIC, PDF_MAGIC_SIZE) != 0) {
        return MagicCheck::NotPdf;
    }
    return MagicCheck::Pdf;
}

bool exists_entry(const fs::path& path) {
    std::error_code ec;
    // A dangling link still holds the name: creating a file there would fail or follow it.
    return fs::exists(fs::symlink_status(path, ec));
}

fs::path expand_tilde(const std::string& text) {
    if (text == "~") {
        return home_folder();
    }
    if (text.starts_with("~/") || text.starts_with("~\\")) {
        return home_folder() / utf8_path(text.substr(2));
    }
    return utf8_path(text);
}

// Only an absolute web address can be fetched by the page as it stands.
bool is_direct_download_address(const std::string& href) {
    const QUrl url(QString::fromStdString(href), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
           !url.host().isEmpty();
}

bool is_chromium_browser(const std::string& browser_name) {
    return browser_name == "Chrome" || browser_name == "Microsoft Edge";
}

fs::path normal_absolute(const fs::path& path, std::error_code& ec) {
    fs::path result = fs::absolute(path, ec).lexically_normal();
    if (!result.empty() && result.filename().empty()) {
        result = result.parent_path(); // "folder/" and "folder" are the same folder
    }
    return result;
}

} // namespace

std::string KyvraAutomation::clean_name_piece(const std::string& piece) {
    std::u32string text = strip(to_code_points(piece), is_space);
    for (char32_t& c : text) {
        if (is_forbidden_in_name(c)) {
            c = U'_';
        }
    }
    std::u32string joined;
    std::u32string word;
    auto flush_word = [&] {
        if (!word.empty()) {
            if (!joined.empty()) {
                joined += U'_';
            }
            joined += word;
            word.clear();
        }
    };
    for (const char32_t c : text) {
        if (is_space(c)) {
            flush_word();
        } else {
            word += c;
        }
    }
    flush_word();
    joined = strip(std::move(joined), is_edge_junk);
    if (joined.size() > NAME_PIECE_LIMIT) {
        joined.resize(NAME_PIECE_LIMIT);
    }
    return to_utf8(joined);
}

std::string KyvraAutomation::verified_pdf_base_name() const {
    const std::string surname = clean_name_piece(inputs_.connected_surname);
    const std::string first_name = clean_name_piece(inputs_.connected_first_name);
    // A run started by hand knows no candidate.
    if (surname.empty() && first_name.empty()) {
        return FALLBACK_BASE_NAME;
    }
    std::string label;
    if (inputs_.connected_document_type == "theory") {
        label = "ΘΕΩΡΗΤΙΚΑ";
    } else if (inputs_.connected_document_type == "practice") {
        label = "ΠΡΑΚΤΙΚΑ";
    }
    const std::vector<std::string> pieces = {surname, first_name, clean_name_piece(label),
                                             clean_name_piece(inputs_.connected_requested_category),
                                             clean_name_piece(inputs_.connected_protocol_number)};
    std::string joined;
    for (const std::string& piece : pieces) {
        if (piece.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += '_';
        }
        joined += piece;
    }
    std::u32string base = to_code_points(joined);
    if (base.size() > BASE_NAME_LIMIT) {
        base.resize(BASE_NAME_LIMIT);
    }
#ifndef _WIN32
    while (to_utf8(base).size() > BASE_NAME_BYTE_LIMIT) {
        base.pop_back();
    }
#endif
    return to_utf8(strip(std::move(base), is_edge_junk, false));
}

fs::path KyvraAutomation::next_verified_pdf_path() const {
    const fs::path folder = download_directory(inputs_.edition);
    const std::string base = verified_pdf_base_name();
    for (int counter = 0; counter <= LAST_NAME_COUNTER; ++counter) {
        const std::string name = counter == 0 ? base + ".pdf" : base + " (" + std::to_string(counter) + ").pdf";
        const fs::path candidate = folder / utf8_path(name);
        if (!exists_entry(candidate)) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(candidate, ec);
            return ec ? candidate : absolute;
        }
    }
    throw AutomationError("Δεν βρέθηκε διαθέσιμο όνομα για το νέο ψηφιακά βεβαιωμένο PDF.");
}

KyvraAutomation::Snapshot KyvraAutomation::download_snapshot() const {
    Snapshot snapshot;
    for (const FolderEntry& entry : pdf_files_in(active_download_directory())) {
        snapshot[entry.path] = {entry.size, entry.modified_ns};
    }
    return snapshot;
}

fs::path KyvraAutomation::wait_for_download(const Snapshot& snapshot) {
    // Path -> (size at its last examination, polls in a row that saw that size).
    std::map<fs::path, std::pair<std::uintmax_t, int>> stability;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(download_timeout_);
    while (true) {
        webdriver::WaitScope::check_stop();
        std::vector<FolderEntry> files = pdf_files_in(active_download_directory());
        std::stable_sort(files.begin(), files.end(),
                         [](const FolderEntry& a, const FolderEntry& b) { return a.modified_ns > b.modified_ns; });
        for (const FolderEntry& file : files) {
            const auto before = snapshot.find(file.path);
            if (before != snapshot.end() && before->second == std::pair(file.size, file.modified_ns)) {
                continue;
            }
            if (file.size < PDF_MAGIC_SIZE || check_pdf_magic(file.path) != MagicCheck::Pdf) {
                continue;
            }
            auto [record, fresh] = stability.try_emplace(file.path, file.size, 0);
            auto& [size, still] = record->second;
            if (!fresh && size == file.size) {
                ++still;
            } else {
                size = file.size;
                still = 1;
            }
            if (still >= STILL_POLLS) {
                return file.path;
            }
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            throw AutomationError("Δεν εντοπίστηκε αυτόματα το νέο ψηφιακά βεβαιωμένο PDF.");
        }
        webdriver::stoppable_sleep(std::min<Clock::duration>(DOWNLOAD_POLL_INTERVAL, deadline - now));
    }
}

fs::path KyvraAutomation::download_pdf_through_browser(const std::string& url) {
    webdriver::Session& browser = session();
    const std::string browser_name = inputs_.browser_name;
    const std::string failed = "Ο " + browser_name + " δεν μπόρεσε να λάβει απευθείας το βεβαιωμένο PDF.";

    std::optional<std::chrono::milliseconds> previous_timeout;
    try {
        previous_timeout = browser.script_timeout();
    } catch (const std::exception&) {
        // An unreadable setting is left as the download sets it.
    }
    Json answer;
    bool script_failed = false;
    try {
        browser.set_script_timeout(
            std::chrono::duration_cast<std::chrono::milliseconds>(DIRECT_DOWNLOAD_SCRIPT_TIMEOUT));
        answer = browser.execute_async_script(DIRECT_DOWNLOAD_SCRIPT, Json::array({url}));
    } catch (const webdriver::WebDriverError&) {
        script_failed = true;
    }
    if (previous_timeout) {
        try {
            browser.set_script_timeout(*previous_timeout);
        } catch (const std::exception&) {
            // The next script simply keeps the longer limit.
        }
    }
    if (script_failed || !answer.is_object()) {
        throw AutomationError(failed);
    }
    if (answer.value("ok", false) != true) {
        const Json error = answer.value("failure", Json());
        const std::string text = error.is_string() ? error.get<std::string>() : std::string();
        if (text.empty()) {
            throw AutomationError(failed);
        }
        throw AutomationError("Ο " + browser_name + " δεν μπόρεσε να λάβει απευθείας το βεβαιωμένο PDF: " + text);
    }

    const Json data = answer.value("data", Json());
    const std::string address = data.is_string() ? data.get<std::string>() : std::string();
    const auto comma = address.find(',');
    const std::string invalid = "Η απευθείας λήψη δεν επέστρεψε έγκυρο PDF.";
    if (comma == std::string::npos) {
        throw AutomationError(invalid);
    }
    const QByteArray encoded =
        QByteArray::fromRawData(address.data() + comma + 1, static_cast<qsizetype>(address.size() - comma - 1));
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < static_cast<qsizetype>(PDF_MAGIC_SIZE) ||
        std::memcmp(decoded.decoded.constData(), PDF_MAGIC, PDF_MAGIC_SIZE) != 0) {
        throw AutomationError(invalid);
    }

    const fs::path target = next_verified_pdf_path();
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Created exclusively: a file that appeared under this name since the name was chosen is
    // never overwritten.
    QFile file(qt_path(target));
    const std::string not_saved = "Το νέο ψηφιακά βεβαιωμένο PDF δεν μπόρεσε να αποθηκευτεί.";
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw AutomationError(not_saved);
    }
    const bool written = file.write(decoded.decoded) == decoded.decoded.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove(); // never leave a half-written certified PDF behind
        throw AutomationError(not_saved);
    }
    return target;
}

fs::path KyvraAutomation::publish_session_download(const fs::path& path) {
    std::error_code ec;
    const fs::path file = normal_absolute(path, ec);
    if (ec) {
        return path;
    }
    if (!session_download_directory_) {
        return file;
    }
    std::error_code session_ec;
    const fs::path session_folder = normal_absolute(*session_download_directory_, session_ec);
    // A file picked by hand elsewhere stays where the user keeps it.
    if (session_ec || file.parent_path() != session_folder) {
        return file;
    }
    const fs::path target = next_verified_pdf_path();
    fs::rename(file, target, ec);
    if (ec) {
        throw AutomationError("Το νέο ψηφιακά βεβαιωμένο PDF δεν μπόρεσε να μεταφερθεί στον φάκελο λήψεων.");
    }
    return target;
}

fs::path KyvraAutomation::ask_for_verified_pdf() {
    const auto answer = ask(std::make_shared<UiPrompt>(
        "file", "Εντοπισμός βεβαιωμένου PDF",
        "Δεν εντοπίστηκε αυτόματα η λήψη. Επιλέξτε χειροκίνητα το νέο ψηφιακά βεβαιωμένο PDF που αποθηκεύτηκε."));
    if (!answer || answer->empty()) {
        throw AutomationError("Δεν επιλέχθηκε το νέο ψηφιακά βεβαιωμένο PDF.");
    }
    const std::string invalid = "Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF.";
    std::error_code ec;
    const fs::path path = normal_absolute(expand_tilde(*answer), ec);
    if (ec || !fs::is_regular_file(path, ec) || !has_pdf_extension(path)) {
        throw AutomationError(invalid);
    }
    // No size limit here: the service decides how large its certified PDF is.
    switch (check_pdf_magic(path)) {
    case MagicCheck::Pdf:
        return path;
    case MagicCheck::NotPdf:
        throw AutomationError(invalid);
    case MagicCheck::Unreadable:
        break;
    }
    throw AutomationError("Το επιλεγμένο PDF δεν μπορεί να διαβαστεί.");
}

fs::path KyvraAutomation::save_verified_pdf() {
    const Snapshot snapshot = download_snapshot();
    report("Αναμονή ολοκλήρωσης του SMS. Μόλις εμφανιστεί η πράσινη «Αποθήκευση», θα πατηθεί αυτόματα…");
    fs::path downloaded;
    try {
        // The user presses "Συνέχεια", receives the SMS and types the code meanwhile.
        const webdriver::Element action = [this] {
            const UserWait waiting(*this);
            return wait_unique(Locator::XPath, action_xpath(SAVE_ACTION), Seconds(OTP_TIMEOUT_SECONDS), SAVE_ACTION);
        }();
        // The property, not the attribute: the browser resolves a relative link to the absolute
        // address that the page's own fetch needs.
        const Json href_property = action.property("href");
        const std::string href = href_property.is_string() ? href_property.get<std::string>() : std::string();
        const std::string& browser_name = inputs_.browser_name;
        if (is_chromium_browser(browser_name) && is_direct_download_address(href)) {
            report("Λήψη του νέου ψηφιακά βεβαιωμένου PDF χωρίς παράθυρο «Αποθήκευση ως»…");
            try {
                downloaded = download_pdf_through_browser(href);
            } catch (const ServiceUnreachable&) {
                throw;
            } catch (const AutomationError& error) {
                report("Η απευθείας λήψη δεν ολοκληρώθηκε (" + std::string(error.what()) +
                       "). Δοκιμή με τη ρύθμιση λήψεων του " + browser_name + "…");
                click_action(SAVE_ACTION, SAVE_CLICK_TIMEOUT, false);
                downloaded = wait_for_download(snapshot);
            }
        } else {
            click_action(SAVE_ACTION, SAVE_CLICK_TIMEOUT, false);
            report("Λήψη του νέου ψηφιακά βεβαιωμένου PDF…");
            downloaded = wait_for_download(snapshot);
        }
    } catch (const ServiceUnreachable&) {
        // No file to point at: the service never got as far as offering it.
        throw;
    } catch (const AutomationError&) {
        downloaded = ask_for_verified_pdf();
    }
    const fs::path published = publish_session_download(downloaded);
    report("Αποθηκεύτηκε το ψηφιακά βεβαιωμένο PDF: " + path_utf8(published.filename()));
    return published;
}

} // namespace korvel::helper
