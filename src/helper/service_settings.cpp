/*
 * Turns a JSON document of service addresses into checked settings, and writes edited addresses
 * back. Loading goes from the bounded file read through JSON parsing to parse_service_settings,
 * which passes each address through checked_origin; saving merges the new values into the existing
 * document and runs that same check before it writes. Stored origins and the addresses later
 * compared with them are both spelled by origin_of, which is what makes plain string equality
 * enough for a match. Parsing reports a refusal through a reason text, while loading and saving
 * turn it into an AutomationError.
 */
#include "helper/service_settings.h"

#include "core/json_file.h"
#include "core/records.h"
#include "helper/atomic_file.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"

#include <QStringList>
#include <QUrl>

#include <fstream>
#include <iterator>

namespace korvel::helper {

namespace {

bool is_loopback_host(const QString& host) {
    if (host == QStringLiteral("localhost") || host == QStringLiteral("::1")) {
        return true;
    }
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4) {
        return false;
    }
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255 || part.isEmpty() || part.size() > 3) {
            return false;
        }
    }
    return parts[0] == QStringLiteral("127");
}

std::string origin_of(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // The encoded form turns an international name into its ASCII spelling, so both ways of
    // writing it give one origin.
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    const int default_port = scheme == QStringLiteral("https") ? 443 : 80;
    const int port = url.port(default_port);
    // QUrl returns an IPv6 host without its brackets; they go back on here, or the colons of the
    // address would run into the one before the port.
    QString text = scheme + QStringLiteral("://") + (host.contains(u':') ? u'[' + host + u']' : host);
    if (port != default_port) {
        text += u':' + QString::number(port);
    }
    return text.toStdString();
}

// An origin from the settings file, checked; empty text with `reason` set when it is not valid.
std::string checked_origin(const Json& value, std::string& reason) {
    if (!value.is_string()) {
        reason = "η τιμή δεν είναι κείμενο";
        return {};
    }
    const std::string& text = value.get_ref<const std::string&>();
    // Strict mode refuses a malformed address instead of quietly repairing it, as the default mode
    // used by url_origin may do.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
        reason = "η διεύθυνση «" + text + "» δεν είναι έγκυρη διεύθυνση https";
        return {};
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (!url.path().isEmpty() && url.path() != QStringLiteral("/"))) {
        reason = "η διεύθυνση «" + text + "» πρέπει να έχει μόνο σχήμα, όνομα και θύρα";
        return {};
    }
    if (scheme == QStringLiteral("http") && !is_loopback_host(url.host().toLower())) {
        reason = "η διεύθυνση «" + text + "» πρέπει να χρησιμοποιεί https";
        return {};
    }
    return origin_of(url);
}

[[noreturn]] void invalid(const std::filesystem::path& path, const std::string& reason) {
    throw AutomationError("Το αρχείο ρυθμίσεων υπηρεσιών «" + path_utf8(path) + "» δεν είναι έγκυρο: " + reason + ".");
}

} // namespace

// Unlike checked_origin, this accepts a path, query or user info and leaves them out of the
// result, so the full address of a page can be passed in.
std::string url_origin(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
        return {};
    }
    return origin_of(parsed);
}

// No separator is put between the two parts, so this relies on the stored origin having no
// trailing slash.
std::string ServiceSettings::start_url() const {
    return certification_service + std::string(START_PATH);
}

std::string ServiceSettings::driving_school_login_url() const {
    return driving_school_portal + std::string(DRIVING_SCHOOL_LOGIN_PATH);
}

std::string ServiceSettings::driving_school_candidates_url() const {
    return driving_school_portal + std::string(DRIVING_SCHOOL_CANDIDATES_PATH);
}

bool ServiceSettings::is_taxisnet_sign_in_origin(const std::string& url) const {
    const std::string origin = url_origin(url);
    if (origin.empty()) {
        return false;
    }
    for (const auto& allowed : taxisnet_sign_in) {
        if (allowed == origin) {
            return true;
        }
    }
    return false;
}

ServiceSettings load_service_settings() {
    return load_service_settings(services_path());
}

namespace {

// A text that is not JSON comes back as a discarded value, which the checks refuse as not an object.
Json read_document(const std::filesystem::path& path) {
    const FileBytes file = read_bounded_file(path);
    if (file.problem == JsonFileRead::TOO_LARGE) {
        invalid(path, "είναι μεγαλύτερο από 64 MB");
    }
    if (file.problem != JsonFileRead::NONE) {
        invalid(path, "δεν μπορεί να διαβαστεί");
    }
    JsonFileRead parsed = parse_json_text(file.bytes);
    if (parsed.problem == JsonFileRead::TOO_DEEP) {
        invalid(path, "έχει περισσότερα από 512 επίπεδα εμφώλευσης");
    }
    // The explicit move is needed because returning a member of a local object would otherwise
    // copy it.
    return std::move(parsed.value);
}

} // namespace

std::string quoted_service_key(std::string_view key) {
    return "«" + std::string(key) + "»";
}

// Stops at the first problem, so `reason` describes one fault, and it is left untouched on
// success.
std::optional<ServiceSettings> parse_service_settings(const Json& document, std::string& reason,
                                                      const ServiceKeyNamer& name_of) {
    if (!document.is_object()) {
        reason = "δεν περιέχει αντικείμενο JSON";
        return std::nullopt;
    }
    ServiceSettings settings;
    std::string why;
    for (const char* key : {"certification_service", "driving_school_portal"}) {
        // This test has to come before the lookup below, since operator[] on a const document is
        // undefined for a missing key.
        if (!document.contains(key)) {
            reason = "λείπει το " + name_of(key);
            return std::nullopt;
        }
        std::string origin = checked_origin(document[key], why);
        // Empty text can serve as the failure signal because a valid origin contains at least its
        // scheme and host.
        if (origin.empty()) {
            reason = name_of(key) + ": " + why;
            return std::nullopt;
        }
        (std::string_view(key) == "certification_service" ? settings.certification_service
                                                          : settings.driving_school_portal) = std::move(origin);
    }
    const auto sign_in = document.find("taxisnet_sign_in");
    if (sign_in == document.end() || !sign_in->is_array() || sign_in->empty()) {
        reason = "το " + name_of("taxisnet_sign_in") + " πρέπει να είναι μη κενή λίστα διευθύνσεων";
        return std::nullopt;
    }
    // One bad entry refuses the whole document rather than being skipped. Order and duplicates are
    // kept.
    for (const auto& item : *sign_in) {
        std::string origin = checked_origin(item, why);
        if (origin.empty()) {
            reason = name_of("taxisnet_sign_in") + ": " + why;
            return std::nullopt;
        }
        settings.taxisnet_sign_in.push_back(std::move(origin));
    }
    // A missing member leaves the map empty. Only the value types are checked here, not whether
    // the browser name is known or the executable exists.
    if (const auto drivers = document.find("drivers"); drivers != document.end()) {
        if (!drivers->is_object()) {
            reason = "το «drivers» πρέπει να είναι αντικείμενο";
            return std::nullopt;
        }
        for (const auto& [browser, executable] : drivers->items()) {
            if (!executable.is_string()) {
                reason = "«drivers»: η τιμή του «" + browser + "» δεν είναι κείμενο";
                return std::nullopt;
            }
            settings.drivers[browser] = executable.get<std::string>();
        }
    }
    return settings;
}

ServiceSettings load_service_settings(const std::filesystem::path& path) {
    std::error_code ec;
    // With the error_code overload, a path whose status cannot be read also counts as missing
    // instead of throwing a filesystem error.
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw AutomationError("Λείπει το αρχείο ρυθμίσεων υπηρεσιών «" + path_utf8(path) +
                              "». Συμπληρώστε σε αυτό τις διευθύνσεις της υπηρεσίας βεβαίωσης, της σύνδεσης "
                              "Taxisnet και της υπηρεσίας σχολών οδηγών.");
    }
    std::string reason;
    std::optional<ServiceSettings> settings = parse_service_settings(read_document(path), reason);
    if (!settings) {
        invalid(path, reason);
    }
    return std::move(*settings);
}

// Only AutomationError is turned into an empty object; other exceptions pass through. After an
// unusable file, a save therefore starts from nothing and carries over none of its old members.
Json read_service_settings_document(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return Json::object();
    }
    try {
        Json document = read_document(path);
        return document.is_object() ? document : Json::object();
    } catch (const AutomationError&) {
        return Json::object();
    }
}

ServiceSettings save_service_settings(const std::filesystem::path& path, const std::string& certification_service,
                                      const std::vector<std::string>& taxisnet_sign_in,
                                      const std::string& driving_school_portal, const ServiceKeyNamer& name_of) {
    // What else the file holds (a school's "drivers") stays; the three addresses are replaced.
    Json document = read_service_settings_document(path);
    document["certification_service"] = certification_service;
    document["taxisnet_sign_in"] = taxisnet_sign_in;
    document["driving_school_portal"] = driving_school_portal;
    std::string reason;
    // The merged document is checked, not just the three addresses, so a malformed "drivers"
    // member already in the file also refuses the save.
    std::optional<ServiceSettings> settings = parse_service_settings(document, reason, name_of);
    if (!settings) {
        throw AutomationError(reason);
    }
    // The file keeps the addresses as they were passed in, while the returned settings hold their
    // normalised origins. The replace handler substitutes invalid UTF-8, where the default one
    // would throw.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    write_file_atomically(path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    return std::move(*settings);
}

} // namespace korvel::helper
