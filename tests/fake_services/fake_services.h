#pragma once

// Test imitations of the government services the helper drives: the document-certification
// service, the TAXISnet sign-in and authorisation pages, and the driving-school portal. Each runs
// as its own small HTTP server on 127.0.0.1 (a port of its own, so origins differ as they do in
// reality), with the page elements and behaviours the helper relies on and a switch for every
// failure the helper must report. Test code only.

#include "core/records.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvel::fake {

struct FakeCandidate {
    std::string id;
    std::string surname;
    std::string first_name;
    std::string tax_id;
};

struct FakeConfig {
    // Certification service.
    bool cookie_notice = true;         // a notice covering the whole page until "Ενημερώθηκα"
    int cookie_notice_delay_ms = 0;    // the notice appears this long after the page
    bool cookie_notice_sticky = false; // "Ενημερώθηκα" does not close the notice
    bool start_radio_preselected = false;
    bool two_provider_buttons = false; // two identical "ΓΓΠΣΨΔ (Κωδικοί Taxisnet)" buttons
    int intermediate_pages = 1;        // "Συνέχεια" pages before the upload form; the first at /personal_info/
    bool double_continue = false;      // intermediate pages carry two enabled "Συνέχεια"
    int upload_inputs = 2;             // hidden file inputs, each behind an "Επιλέξτε αρχείο" label
    int dropping_input = -1;           // index of a file input that drops the selection at once
    // "Αποθήκευση" delivers an HTML page instead of the PDF to a script's fetch (the helper's
    // direct download); the browser's own download of the link still gets the PDF.
    bool download_html = false;
    bool refuse_browser_download = false; // the browser's own download of the link gets an HTML page too
    bool relative_download_link = false;  // "Αποθήκευση" links to "/download/…" instead of a full address
    // TAXISnet.
    bool taxis_remember_sign_in = true; // a second visit in the same browser skips the form
    bool taxis_skip_authorization = false;
    // A person at the browser: signs in by hand on the TAXISnet form this long after it opened
    // (adding "hand-user"/"hand-pass" to whatever the fields hold, so text typed by the helper
    // would show in what the fake receives); -1: nobody does.
    int user_signs_in_after_ms = -1;
    // A person at the browser: presses «Συνέχεια» once SMS is chosen, and types the one-time code
    // this long after the code page opened; -1: nobody does (tests call complete_sms()).
    int user_confirms_sms_after_ms = -1;
    // Driving-school portal.
    bool portal_signed_in = false;      // the sign-in address leads straight into the portal
    bool portal_login_button = true;    // "Σύνδεση μέσω Taxisnet" exists
    bool candidates_entry_works = true; // the "Διαχείριση Υποψήφιων Οδηγών" entry opens the list
    // The list row of this candidate id disappears three seconds after it was shown, as when another
    // user of the school deletes the record while the helper asks which row is meant.
    std::string vanishing_candidate;
    bool mirror_filter = true; // the typed filter is reflected in ?name=
    std::vector<FakeCandidate> candidates = {
        {"1001", "ΠΑΠΑΔΟΠΟΥΛΟΣ", "ΓΙΩΡΓΟΣ", "123456789"},
        {"1002", "ΠΑΠΑΔΟΠΟΥΛΟΣ", "ΝΙΚΟΣ", "987654321"},
        {"1003", "ΑΛΦΑ", "ΒΗΤΑ", "111222333"},
    };
    std::vector<std::string> attachment_types = {
        "Βεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων ΚΟΚ",
        "Βεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων ΜΟΤΟ",
        "Βεβαίωση Παρακολούθησης Πρακτικών Μαθημάτων Επιβατικού",
        "Βεβαίωση Παρακολούθησης Πρακτικών Μαθημάτων Δικύκλου",
        "Ιατρικό Πιστοποιητικό",
    };
    bool reject_file = false;               // a "ΜΗ ΑΠΟΔΕΚΤΟ" notice instead of the preview
    // The refusal is written inside the upload dialog, with the rules for files after it, instead of
    // in a notice of its own.
    bool reject_file_in_dialog = false;
    bool add_button_needs_reselect = false; // the preview clears the chosen type
    bool upload_hangs = false;              // the dialog never closes after "Προσθήκη αρχείου"
    bool upload_error_notice = false;       // an error notice after the dialog closed
    // The drop zone's file input has an id without the usual "attachment-" prefix.
    bool dropzone_id_without_prefix = false;
    bool search_hangs = false; // the candidate search never answers: its spinner stays
    // Any of the three services: once it has answered this path, that service stops answering
    // (connections refused), as a server that goes down in the middle of a run.
    std::string goes_silent_after;
    // Any of the three services answers this path with `failing_status` and the error page of the
    // server in front of it.
    std::string failing_path;
    int failing_status = 503;

    Json to_json() const;
    static FakeConfig from_json(const Json& j);
};

// What the services received, for the tests to check.
struct FakeReceived {
    bool credentials_received = false;
    std::string username;
    std::string password;
    int sign_ins = 0;
    bool cookie_notice_acknowledged = false;
    std::string start_choice;
    std::string uploaded_file_name;
    std::string uploaded_pdf;
    std::string language;
    std::string channel;
    bool sms_completed = false;
    int downloads = 0;
    std::vector<std::string> searches;
    std::string attachment_candidate;
    std::string attachment_type;
    std::string attachment_file_name;
    std::string attachment_bytes;
    // Every request the portal received, as its raw target (path and query as the browser sent
    // them): whether the portal was touched at all, and how a filter address was encoded.
    std::vector<std::string> portal_requests;

    Json to_json() const;
};

class FakeServices {
public:
    explicit FakeServices(FakeConfig config = {});
    ~FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;

    // Origins "http://127.0.0.1:PORT".
    std::string certification_origin() const;
    std::string taxisnet_origin() const;
    std::string portal_origin() const;
    // The helper's services.json for these servers.
    Json services_json() const;
    void write_services_json(const std::filesystem::path& path) const;

    void set_config(const FakeConfig& config);
    FakeConfig config() const;
    FakeReceived received() const;
    // The user typed the one-time code: the waiting page moves on to "Αποθήκευση".
    void complete_sms();
    // Forgets everything received and every sign-in (also POST <certification>/__control/reset, for
    // a manual session that runs the helper more than once).
    void reset();

    // Blocks until stop() (the manual-run program).
    void wait();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A small one-page PDF whose text holds `line` (Latin letters), for tests that need a real PDF.
std::string make_pdf(const std::string& line);

} // namespace korvel::fake
