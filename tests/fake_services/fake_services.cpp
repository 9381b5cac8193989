#include "fake_services/fake_services.h"

#include "fake_services/fake_services_impl.h"

#include <fstream>
#include <stdexcept>

namespace korvel::fake {

Json FakeConfig::to_json() const {
    // Created as an array explicitly, so that an empty candidate list is written as [] and not as
    // null.
    Json candidates_json = Json::array();
    for (const auto& c : candidates) {
        candidates_json.push_back(
            {{"id", c.id}, {"surname", c.surname}, {"first_name", c.first_name}, {"tax_id", c.tax_id}});
    }
    return {
        {"cookie_notice", cookie_notice},
        {"cookie_notice_delay_ms", cookie_notice_delay_ms},
        {"cookie_notice_sticky", cookie_notice_sticky},
        {"start_radio_preselected", start_radio_preselected},
        {"two_provider_buttons", two_provider_buttons},
        {"intermediate_pages", intermediate_pages},
        {"double_continue", double_continue},
        {"upload_inputs", upload_inputs},
        {"dropping_input", dropping_input},
        {"download_html", download_html},
        {"refuse_browser_download", refuse_browser_download},
        {"relative_download_link", relative_download_link},
        {"taxis_remember_sign_in", taxis_remember_sign_in},
        {"taxis_skip_authorization", taxis_skip_authorization},
        {"user_signs_in_after_ms", user_signs_in_after_ms},
        {"user_confirms_sms_after_ms", user_confirms_sms_after_ms},
        {"portal_signed_in", portal_signed_in},
        {"portal_login_button", portal_login_button},
        {"candidates_entry_works", candidates_entry_works},
        {"mirror_filter", mirror_filter},
        {"vanishing_candidate", vanishing_candidate},
        {"candidates", candidates_json},
        {"attachment_types", attachment_types},
        {"dropzone_id_without_prefix", dropzone_id_without_prefix},
        {"reject_file", reject_file},
        {"reject_file_in_dialog", reject_file_in_dialog},
        {"add_button_needs_reselect", add_button_needs_reselect},
        {"upload_hangs", upload_hangs},
        {"upload_error_notice", upload_error_notice},
        {"search_hangs", search_hangs},
        {"goes_silent_after", goes_silent_after},
        {"failing_path", failing_path},
        {"failing_status", failing_status},
    };
}

// Starts from the default FakeConfig and overwrites only what `j` names: {"upload_inputs": 3}
// gives three inputs and the default for every other switch, not the values of a configuration
// already in use. A key added to to_json() needs its line here too, or it is ignored when read
// back.
FakeConfig FakeConfig::from_json(const Json& j) {
    FakeConfig c;
    const auto take = [&j](const char* key, auto& target) {
        if (j.contains(key)) {
            // The type to read is taken from the field itself, stripped of its reference, so a
            // value of the wrong JSON kind, such as a string for an int, throws instead of being
            // stored.
            target = j[key].get<std::decay_t<decltype(target)>>();
        }
    };
    take("cookie_notice", c.cookie_notice);
    take("cookie_notice_delay_ms", c.cookie_notice_delay_ms);
    take("cookie_notice_sticky", c.cookie_notice_sticky);
    take("start_radio_preselected", c.start_radio_preselected);
    take("two_provider_buttons", c.two_provider_buttons);
    take("intermediate_pages", c.intermediate_pages);
    take("double_continue", c.double_continue);
    take("upload_inputs", c.upload_inputs);
    take("dropping_input", c.dropping_input);
    take("download_html", c.download_html);
    take("refuse_browser_download", c.refuse_browser_download);
    take("relative_download_link", c.relative_download_link);
    take("taxis_remember_sign_in", c.taxis_remember_sign_in);
    take("taxis_skip_authorization", c.taxis_skip_authorization);
    take("user_signs_in_after_ms", c.user_signs_in_after_ms);
    take("user_confirms_sms_after_ms", c.user_confirms_sms_after_ms);
    take("portal_signed_in", c.portal_signed_in);
    take("portal_login_button", c.portal_login_button);
    take("candidates_entry_works", c.candidates_entry_works);
    take("mirror_filter", c.mirror_filter);
    take("vanishing_candidate", c.vanishing_candidate);
    take("attachment_types", c.attachment_types);
    take("dropzone_id_without_prefix", c.dropzone_id_without_prefix);
    take("reject_file", c.reject_file);
    take("reject_file_in_dialog", c.reject_file_in_dialog);
    take("add_button_needs_reselect", c.add_button_needs_reselect);
    take("upload_hangs", c.upload_hangs);
    take("upload_error_notice", c.upload_error_notice);
    take("search_hangs", c.search_hangs);
    take("goes_silent_after", c.goes_silent_after);
    take("failing_path", c.failing_path);
    take("failing_status", c.failing_status);
    if (j.contains("candidates")) {
        // A given list replaces the three default candidates instead of extending them, so
        // "candidates": [] leaves the portal with nobody. A field missing from an item becomes an
        // empty string.
        c.candidates.clear();
        for (const auto& item : j["candidates"]) {
            c.candidates.push_back({item.value("id", std::string()), item.value("surname", std::string()),
                                    item.value("first_name", std::string()), item.value("tax_id", std::string())});
        }
    }
    return c;
}

// The password is left out, and the uploaded files appear only as their sizes: their raw bytes
// need not be valid UTF-8, which a JSON dump requires. Tests that need the contents read the
// struct from received().
Json FakeReceived::to_json() const {
    return {
        {"credentials_received", credentials_received},
        {"username", username},
        {"sign_ins", sign_ins},
        {"cookie_notice_acknowledged", cookie_notice_acknowledged},
        {"start_choice", start_choice},
        {"uploaded_file_name", uploaded_file_name},
        {"uploaded_pdf_bytes", uploaded_pdf.size()},
        {"language", language},
        {"channel", channel},
        {"sms_completed", sms_completed},
        {"downloads", downloads},
        {"searches", searches},
        {"attachment_candidate", attachment_candidate},
        {"attachment_type", attachment_type},
        {"attachment_file_name", attachment_file_name},
        {"attachment_bytes", attachment_bytes.size()},
        {"portal_requests", portal_requests},
    };
}

// Works in one pass over the input, so the ampersands it writes are not escaped again: a<b becomes
// a&lt;b. Both kinds of quotes are replaced, which makes the result usable inside attribute values
// as well. Greek text passes through unchanged, since no byte of a multi-byte UTF-8 character
// equals one of the five ASCII characters.
std::string escape_html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only the title is escaped here. `body` and `script` go in as they are, so callers must run
// variable text through escape_html() before placing it in the body, and a script must not contain
// a closing script tag. An empty script adds no element.
std::string html_page(const std::string& title, const std::string& body, const std::string& script) {
    return R"(<!DOCTYPE html><html lang="el"><head><meta charset="utf-8"><title>)" + escape_html(title) +
           R"(</title><style>
body{font-family:sans-serif;margin:32px}
.btn,button{display:inline-block;padding:8px 16px;margin:8px;background:#035;color:#fff;border:0;font-size:16px;
text-decoration:none;cursor:pointer}
button[disabled]{background:#999}
.btn-success{background:#198754}
#cookie-notice{position:fixed;left:0;top:0;width:100%;height:100%;background:rgba(0,0,0,.4);z-index:1000}
#cookie-notice .box{position:absolute;left:0;right:0;bottom:0;background:#fff;padding:24px}
gdme-upload-attachment-modal,gdme-attachment-uploader,ngx-dropzone,ngx-dropzone-preview,mat-option,mat-select,
mat-dialog-container,simple-snack-bar,mat-spinner{display:block}
mat-select{border:1px solid #888;padding:8px;min-width:300px;cursor:pointer}
mat-option{padding:8px;cursor:pointer;background:#fff;border-bottom:1px solid #ddd}
mat-dialog-container{position:fixed;left:10%;top:10%;width:80%;background:#fff;border:1px solid #333;padding:16px;z-index:500}
ngx-dropzone{border:2px dashed #888;padding:24px;margin:8px 0}
simple-snack-bar{position:fixed;bottom:16px;left:16px;background:#333;color:#fff;padding:12px;z-index:900}
</style></head><body>)" +
           body + (script.empty() ? std::string() : "<script>" + script + "</script>") + "</body></html>";
}

void send_html(httplib::Response& response, const std::string& html) {
    // The same address can answer differently after a switch or a reset, so the browser must ask
    // again rather than show a stored copy.
    response.set_header("Cache-Control", "no-store");
    response.set_content(html, "text/html; charset=utf-8");
}

// Assembles the file by hand: five numbered objects, a cross-reference table with the byte offset
// of each, and a trailer pointing to that table. The offsets are measured while the text grows, so
// an edit to an object needs no recalculation, but nothing may be inserted before an object once
// its offset is taken.
std::string make_pdf(const std::string& line) {
    std::string text;
    for (const char c : line) {
        // Parentheses delimit a PDF string and the backslash escapes within it, so each gets a
        // backslash in front: a(b) is stored as a\(b\). Without it an unbalanced parenthesis would
        // end the string early.
        if (c == '(' || c == ')' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    // Built before the object list because /Length must state its exact size: 31 bytes of
    // operators plus the escaped text, so 33 for "Hi".
    const std::string stream = "BT /F1 18 Tf 72 720 Td (" + text + ") Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // The header line has 9 bytes, which puts object 1 at offset 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table counts one entry more than there are objects, 6 for 5, because entry 0 is the head
    // of the list of free objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char entry[32];
        // Table entries have a fixed width of 20 bytes, line end included, since readers find them
        // by position: offset 9 gives "0000000009 00000 n " and a newline. The space before the
        // newline is part of that width.
        std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

FakeServices::FakeServices(FakeConfig config) : impl_(std::make_unique<Impl>()) {
    // Needs no lock: no server thread exists yet.
    impl_->config = std::move(config);
    impl_->certification_port = impl_->certification.bind_to_any_port("127.0.0.1");
    impl_->taxisnet_port = impl_->taxisnet.bind_to_any_port("127.0.0.1");
    impl_->portal_port = impl_->portal.bind_to_any_port("127.0.0.1");
    // Binding reports failure with a negative port. Throwing at this point leaves no thread behind
    // to join, which matters because the destructor does not run for an object whose constructor
    // threw.
    if (impl_->certification_port <= 0 || impl_->taxisnet_port <= 0 || impl_->portal_port <= 0) {
        throw std::runtime_error("the fake services could not bind to 127.0.0.1");
    }
    impl_->install_certification();
    impl_->install_taxisnet();
    impl_->install_portal();
    // Handlers are in place before any server listens, so the first request already meets the
    // switches.
    for (httplib::Server* server : {&impl_->certification, &impl_->taxisnet, &impl_->portal}) {
        impl_->install_failures(*server);
    }
    for (httplib::Server* server : {&impl_->certification, &impl_->taxisnet, &impl_->portal}) {
        // Each thread captures a pointer to a member of the heap-allocated Impl, which stays at
        // its address until stop(), called by the destructor, has joined the thread.
        impl_->threads.emplace_back([server] { server->listen_after_bind(); });
    }
    for (httplib::Server* server : {&impl_->certification, &impl_->taxisnet, &impl_->portal}) {
        // Waits until each server accepts work, so a caller can connect as soon as the constructor
        // returns and stop() meets servers that are really running.
        while (!server->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

FakeServices::~FakeServices() {
    stop();
}

// Can be called again: main() calls it and the destructor follows. The second time the silencer
// list is empty and the server threads are no longer joinable. The servers must be stopped before
// the joins, because the listening threads end only then.
void FakeServices::stop() {
    for (httplib::Server* server : {&impl_->certification, &impl_->taxisnet, &impl_->portal}) {
        server->stop();
    }
    std::vector<std::thread> silencers;
    {
        std::lock_guard lock(impl_->mutex);
        // The list is taken out under the lock, since a request still being answered may append to
        // it. The joins happen after the lock is released, so that handlers waiting for the mutex
        // can finish.
        silencers.swap(impl_->silencers);
    }
    for (auto& thread : silencers) {
        thread.join();
    }
    for (auto& thread : impl_->threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

// Asks nothing to stop, it only joins. One server going silent does not end the wait, as the other
// two keep their threads.
void FakeServices::wait() {
    for (auto& thread : impl_->threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

std::string FakeServices::certification_origin() const {
    return impl_->certification_origin();
}

std::string FakeServices::taxisnet_origin() const {
    return impl_->taxisnet_origin();
}

std::string FakeServices::portal_origin() const {
    return impl_->portal_origin();
}

Json FakeServices::services_json() const {
    return {{"certification_service", certification_origin()},
            {"taxisnet_sign_in", Json::array({taxisnet_origin()})},
            {"driving_school_portal", portal_origin()}};
}

// Creates the missing parent directories first, because opening a file stream does not. The ports
// are chosen at bind time, so the file describes this instance only.
void FakeServices::write_services_json(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << services_json().dump(2) << "\n";
}

// Replaces all switches at once; to change one, take a copy from config(), edit it and pass it
// back. The record and the sign-ins stay as they are.
void FakeServices::set_config(const FakeConfig& config) {
    std::lock_guard lock(impl_->mutex);
    impl_->config = config;
}

FakeConfig FakeServices::config() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->config;
}

// Returns a snapshot: requests arriving later do not show in it, so call again after each step
// that is to be checked.
FakeReceived FakeServices::received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

void FakeServices::complete_sms() {
    std::lock_guard lock(impl_->mutex);
    impl_->received.sms_completed = true;
}

// Switches survive a reset, and a server that has gone silent is not started again.
void FakeServices::reset() {
    std::lock_guard lock(impl_->mutex);
    impl_->forget_everything();
}

void FakeServices::Impl::install_failures(httplib::Server& server) {
    // A server has one pre-routing handler: the portal's record of requests lives here too.
    server.set_pre_routing_handler([this, &server](const httplib::Request& req, httplib::Response& res) {
        // Released when this handler returns, before routing goes on, so a route handler can take
        // the same mutex without a deadlock.
        std::lock_guard lock(mutex);
        if (&server == &portal) {
            // Recorded before the failure check, so requests answered with the failure page count
            // as well.
            received.portal_requests.push_back(req.target);
        }
        // The path is compared whole and without its query: with failing_path "/upload/", a
        // request for /upload/?a=1 fails and /upload does not. An empty switch turns this off.
        if (config.failing_path.empty() || req.path != config.failing_path) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        res.status = config.failing_status;
        res.set_content("<html><head><title>" + std::to_string(config.failing_status) +
                            " Service Temporarily Unavailable</title></head><body><h1>Service Temporarily "
                            "Unavailable</h1><hr><center>nginx</center></body></html>",
                        "text/html");
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_post_routing_handler([this, &server](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(mutex);
        if (config.goes_silent_after.empty() || req.path != config.goes_silent_after) {
            return;
        }
        // After this answer has gone out: the server stops listening and ends its open connections.
        silencers.emplace_back([&server] {
            // This handler runs before the answer is written to the socket, so the stop has to
            // happen later and on another thread; 200 ms leave time for the answer to go out. Each
            // further match starts another such thread, and stop() joins them all.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            server.stop();
        });
    });
}

// Does not lock, because std::mutex is not recursive and the caller already holds it. The
// portal_signed_in cleared here is the session flag of Impl, not the switch of the same name in
// `config`, which is kept.
void FakeServices::Impl::forget_everything() {
    received = {};
    cookie_acknowledged = false;
    taxis_signed_in = false;
    portal_signed_in = false;
}

} // namespace korvel::fake
