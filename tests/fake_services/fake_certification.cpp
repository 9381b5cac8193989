// The document-certification service and the TAXISnet pages.

#include "fake_services/fake_services_impl.h"

namespace korvel::fake {

namespace {

// A notice that covers the whole page (so it intercepts clicks) until "Ενημερώθηκα" is pressed.
std::string cookie_notice(const FakeConfig& config) {
    // A delay of zero or less shows the notice at once. With 1500, the div starts hidden and the
    // script reveals it after 1500 ms, so it can appear over a page already in use.
    const bool delayed = config.cookie_notice_delay_ms > 0;
    // The script follows the div it looks up, so the element exists by the time it runs. In the
    // sticky case the click listener has an empty body: the notice stays up and /cookies/ack is
    // not posted, so later pages keep carrying it too.
    return std::string(R"(<div id="cookie-notice")") + (delayed ? R"( style="display:none")" : "") +
           R"(><div class="box"><p>Χρησιμοποιούμε cookies για τη λειτουργία της υπηρεσίας.</p>
<button type="button" id="cookie-ack">Ενημερώθηκα</button></div></div><script>
(function(){var n=document.getElementById('cookie-notice');)" +
           (delayed ? "setTimeout(function(){n.style.display='block';}," +
                          std::to_string(config.cookie_notice_delay_ms) + ");"
                    : "") +
           "document.getElementById('cookie-ack').addEventListener('click',function(){" +
           (config.cookie_notice_sticky ? std::string()
                                        : "n.style.display='none';fetch('/cookies/ack',{method:'POST'});") +
           "});})();</script>";
}

// A plain submit button with no name or target of its own. It acts on the form around it, so
// callers must place it before their closing form tag.
std::string continue_button() {
    return R"(<button type="submit" class="btn">Συνέχεια</button>)";
}

} // namespace

// Registers the handlers a browser passes through in order: start, intro, login, TAXISnet,
// callback, intermediate pages, upload, channel, one-time code, done and download. The handlers
// share config and received under the mutex. Config is read again on each request, so a change
// made through the control endpoints shows on the next page. The lambdas hold this, so the Impl
// must outlive the server.
void FakeServices::Impl::install_certification() {
    // Pages of the service carry the cookie notice until it is acknowledged.
    auto page = [this](const std::string& title, const std::string& body, const std::string& script = {}) {
        // This lambda takes the mutex itself. Handlers that call it therefore copy what they need
        // from config in an inner scope and let go of the lock first; with a non-recursive mutex,
        // calling it while holding the lock would deadlock.
        std::lock_guard lock(mutex);
        // Decided anew for each page, so one acknowledgement removes the notice from every page
        // built after it.
        const bool notice = config.cookie_notice && !cookie_acknowledged;
        return html_page(title, body + (notice ? cookie_notice(config) : std::string()), script);
    };

    // Two flags are set because they serve different readers: cookie_acknowledged stops page()
    // from adding the notice, while the one in received is reported to the tests.
    certification.Post("/cookies/ack", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        cookie_acknowledged = true;
        received.cookie_notice_acknowledged = true;
        res.set_content("{}", "application/json");
    });

    certification.Get("/start/", [this, page](const httplib::Request&, httplib::Response& res) {
        bool preselected = false;
        {
            // The inner scope ends the lock before page() is called below, since page() locks the
            // same mutex.
            std::lock_guard lock(mutex);
            preselected = config.start_radio_preselected;
        }
        // When preselected, " checked" lands between the value attribute and the closing bracket
        // of the first radio. Otherwise neither radio is chosen and the form can be sent without a
        // choice.
        send_html(res, page("Kyvra Docs", std::string(R"(<h1>Υπηρεσίες εγγράφων</h1>
<form method="get" action="/start/next">
<p><label><input type="radio" name="choice" value="document")") +
                                              (preselected ? " checked" : "") +
                                              R"(> Ψηφιακή Βεβαίωση Εγγράφου</label></p>
<p><label><input type="radio" name="choice" value="copy"> Επικύρωση αντιγράφου</label></p>
)" + continue_button() + "</form>"));
    });

    certification.Get("/start/next", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // Recorded before the branch, so a wrong choice is visible to tests as well. If no radio
        // was chosen the parameter is absent and this stores an empty string.
        received.start_choice = req.get_param_value("choice");
        // Only "document" moves on. Both "copy" and an empty choice lead back to the start page.
        res.set_redirect(received.start_choice == "document" ? "/intro/" : "/start/");
    });

    certification.Get("/intro/", [page](const httplib::Request&, httplib::Response& res) {
        send_html(res, page("Kyvra Docs", R"(<h1>Ψηφιακή Βεβαίωση Εγγράφου</h1>
<p>Για να συνεχίσετε απαιτείται σύνδεση.</p><form method="get" action="/login/">)" +
                                              continue_button() + "</form>"));
    });

    // The provider button leaves this server for the TAXISnet one, so its address needs a full
    // origin rather than a path.
    certification.Get("/login/", [this, page](const httplib::Request&, httplib::Response& res) {
        std::string taxis;
        bool twice = false;
        {
            std::lock_guard lock(mutex);
            taxis = taxisnet_origin();
            twice = config.two_provider_buttons;
        }
        // The origin goes inside the quoted JavaScript string of onclick. The key "docs" travels
        // through the TAXISnet pages and makes return_address pick this service's /auth/callback.
        const std::string provider = R"(<button type="button" class="btn" onclick="location.href=')" + taxis +
                                     R"(/oauth2/login?return_to=docs'">Σύνδεση με ΓΓΠΣΨΔ (Κωδικοί Taxisnet)</button>)";
        // With two_provider_buttons the same markup appears twice, so a search by text finds two
        // equal matches that lead to the same place. The wallet button has neither a handler nor a
        // form, so clicking it does nothing.
        send_html(res,
                  page("Kyvra Docs", "<h1>Επιλογή φορέα σύνδεσης</h1>" + provider + (twice ? provider : std::string()) +
                                         R"(<button type="button" class="btn">Κωδικοί gov.gr wallet</button>)"));
    });

    // The service's own landing after TAXISnet: on to the intermediate pages or the upload form.
    certification.Get("/auth/callback", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // With no intermediate pages the user goes straight to the upload form. Otherwise
        // /personal_info/ acts as step 1 of the chain.
        res.set_redirect(config.intermediate_pages > 0 ? "/personal_info/" : "/upload/");
    });

    // Renders intermediate page number, counted from 1. It is copied into the two routes below
    // because the local variable is gone once this function returns.
    auto step = [this, page](int number, httplib::Response& res) {
        int total = 0;
        bool doubled = false;
        {
            std::lock_guard lock(mutex);
            total = config.intermediate_pages;
            doubled = config.double_continue;
        }
        // With intermediate_pages at 3, page 1 links to /step/2/, page 2 to /step/3/, and page 3
        // to /upload/. Using >= also sends a number beyond the total to the upload form, for
        // instance after the setting was lowered midway.
        const std::string next = number >= total ? "/upload/" : "/step/" + std::to_string(number + 1) + "/";
        const std::string form = R"(<form method="get" action=")" + next + R"(">)" + continue_button() + "</form>";
        // double_continue repeats the whole form, not just the button, so each button works by
        // itself and both go to the same next page.
        send_html(res, page("Kyvra Docs", "<h1>Βήμα " + std::to_string(number) + "</h1>" +
                                              (number == 1 ? "<p>Επιβεβαίωση προσωπικών στοιχείων</p>" : "") + form +
                                              (doubled ? form : std::string())));
    };
    certification.Get("/personal_info/", [step](const httplib::Request&, httplib::Response& res) { step(1, res); });
    // matches[0] is the whole path and matches[1] the digits, so /step/2/ calls step with 2.
    certification.Get(R"(/step/(\d+)/)", [step](const httplib::Request& req, httplib::Response& res) {
        step(std::stoi(req.matches[1].str()), res);
    });

    // Builds one picker for each configured input. The inputs are hidden, and the visible control
    // is a label tied to its input by id, so a click on the label opens the file chooser.
    certification.Get("/upload/", [this, page](const httplib::Request& req, httplib::Response& res) {
        int inputs = 0;
        int dropping = -1;
        {
            std::lock_guard lock(mutex);
            inputs = config.upload_inputs;
            dropping = config.dropping_input;
        }
        std::string body = R"(<h1>Μεταφόρτωση εγγράφου</h1>)";
        // The parameter is set by the POST handler's redirect when it holds no document.
        if (req.has_param("missing")) {
            body += R"(<p class="error">Δεν επιλέχθηκε αρχείο.</p>)";
        }
        body += R"(<form method="post" action="/upload/" enctype="multipart/form-data">)";
        // The ids differ, but all inputs share the name "document", so the POST handler receives
        // several parts under one key. A dropping input clears itself on change and so submits no
        // content. With two inputs and dropping_input 0, a file given to the first is lost while
        // one given to the second arrives. An index outside the range, such as -1, makes none of
        // them drop.
        for (int i = 0; i < inputs; ++i) {
            const std::string id = "document-file-" + std::to_string(i);
            body += R"(<div class="picker"><label class="btn" for=")" + id +
                    R"(">Επιλέξτε αρχείο</label><input type="file" id=")" + id +
                    R"(" name="document" accept="application/pdf" style="display:none")" +
                    (i == dropping ? R"( onchange="this.value=''")" : "") + "></div>";
        }
        // Neither language is checked at first, so a form sent without a choice has no language
        // part at all.
        body += R"(<p>Γλώσσα εγγράφου:
<label><input type="radio" name="language" value="el"> Ελληνικά</label>
<label><input type="radio" name="language" value="en"> Αγγλικά</label></p>)" +
                continue_button() + "</form>";
        send_html(res, page("Kyvra Docs", body));
    });

    certification.Post("/upload/", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // The files container is a multimap, and equal_range yields every part named "document",
        // not just the first.
        const auto range = req.files.equal_range("document");
        for (auto it = range.first; it != range.second; ++it) {
            // A browser still sends a part for a file input left empty, with no content. Skipping
            // those lets a file in the second picker count, and the break keeps the first one that
            // has content.
            if (!it->second.content.empty()) {
                received.uploaded_file_name = it->second.filename;
                received.uploaded_pdf = it->second.content;
                break;
            }
        }
        // The stored language is overwritten only when the form carried one, so an earlier value
        // stays in place otherwise.
        if (req.files.count("language") != 0) {
            received.language = req.files.find("language")->second.content;
        }
        // The test is on the stored document, not on this request. Once a file has arrived, a
        // later post without one still goes on to /channel/.
        res.set_redirect(received.uploaded_pdf.empty() ? "/upload/?missing=1" : "/channel/");
    });

    certification.Get("/channel/", [this, page](const httplib::Request&, httplib::Response& res) {
        int user_delay = -1;
        {
            std::lock_guard lock(mutex);
            // Only the sign matters on this page: a negative value means no simulated person.
            // Otherwise the script checks every 200 ms whether SMS is selected and submits the
            // form 1000 ms after it sees that, whatever the configured number is.
            user_delay = config.user_confirms_sms_after_ms;
        }
        // The person at the browser presses «Συνέχεια» a moment after the helper chose SMS.
        const std::string user = user_delay < 0 ? std::string()
                                                : "var t=setInterval(function(){var r=document.querySelector("
                                                  "'input[name=channel][value=sms]');if(r&&r.checked){"
                                                  "clearInterval(t);setTimeout(function(){"
                                                  "document.getElementById('channel-form').submit();},1000);}},200);";
        send_html(res, page("Kyvra Docs",
                            R"(<h1>Τρόπος επιβεβαίωσης</h1><form id="channel-form" method="post" action="/channel/">
<p><label><input type="radio" name="channel" value="sms"> Με αποστολή SMS στο κινητό σας</label></p>
<p><label><input type="radio" name="channel" value="email"> Με αποστολή email</label></p>)" +
                                continue_button() + "</form>",
                            user));
    });

    certification.Post("/channel/", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // Any choice continues to the code page. A form sent with no radio selected records an
        // empty string, which tests can tell apart from "sms" and "email".
        received.channel = req.get_param_value("channel");
        res.set_redirect("/otp/");
    });

    // The one-time code: typed by the user (here "123456"), or completed by the test; the page
    // moves on by itself once the code has been accepted.
    certification.Get("/otp/", [this, page](const httplib::Request&, httplib::Response& res) {
        int user_delay = -1;
        {
            std::lock_guard lock(mutex);
            // Here the value is a real delay, unlike on the channel page: 500 types and submits
            // the code 500 ms after the script runs, while a negative value leaves the field to
            // someone else.
            user_delay = config.user_confirms_sms_after_ms;
        }
        const std::string user = user_delay < 0 ? std::string()
                                                : "setTimeout(function(){document.getElementById('otp').value="
                                                  "'123456';document.getElementById('otp-form').submit();}," +
                                                      std::to_string(user_delay) + ");";
        // The page asks /otp/state every 300 ms and leaves for /done/ once it reports completion.
        // This polling is what lets /__control/complete-sms finish the step without any form being
        // submitted.
        send_html(res,
                  page("Kyvra Docs", R"(<h1>Κωδικός μιας χρήσης</h1><form id="otp-form" method="post" action="/otp/">
<input type="text" id="otp" name="otp"><button type="submit" class="btn">Επιβεβαίωση</button></form>)",
                       "setInterval(function(){fetch('/otp/state').then(function(r){return r.json();})"
                       ".then(function(s){if(s.completed){location.href='/done/';}});},300);" +
                           user));
    });
    certification.Get("/otp/state", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // The page script reads the key "completed", so the two must be changed together.
        res.set_content(Json({{"completed", received.sms_completed}}).dump(), "application/json");
    });
    certification.Post("/otp/", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // A wrong code leaves the flag as it was rather than clearing it. If the step was already
        // completed through the control endpoint, even a wrong code is redirected to /done/.
        if (req.get_param_value("otp") == "123456") {
            received.sms_completed = true;
        }
        res.set_redirect(received.sms_completed ? "/done/" : "/otp/");
    });

    certification.Get("/done/", [this, page](const httplib::Request&, httplib::Response& res) {
        std::string origin;
        {
            std::lock_guard lock(mutex);
            // An empty origin leaves the link as /download/certified.pdf, which the reader must
            // resolve against the page address. Otherwise the link is absolute.
            origin = config.relative_download_link ? std::string() : certification_origin();
        }
        send_html(res, page("Kyvra Docs", R"(<h1>Η βεβαίωση ολοκληρώθηκε</h1><a class="btn btn-success" href=")" +
                                              origin + R"(/download/certified.pdf">Αποθήκευση</a>)"));
    });

    certification.Get("/download/certified.pdf", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // Counted before the branches below, so an answer with the error page counts as a download
        // too.
        ++received.downloads;
        // Without this a browser could answer a repeated download from its cache, and the request
        // would neither be counted nor follow a changed config.
        res.set_header("Cache-Control", "no-store");
        // Browsers mark a followed link as a navigation; a page script's fetch is not one.
        const bool navigation = req.get_header_value("Sec-Fetch-Mode") == "navigate";
        // Each kind of request has its own switch, so a test can refuse the browser's own download
        // while a script's fetch still gets the PDF, or the reverse. A client that sends no
        // Sec-Fetch-Mode header counts as not navigating. The error page keeps the default success
        // status, so the caller has to look at the content type or the bytes to notice it.
        if (navigation ? config.refuse_browser_download : config.download_html) {
            res.set_content(html_page("Σφάλμα", "<p>Η συνεδρία έληξε.</p>"), "text/html; charset=utf-8");
            return;
        }
        // Set only on the PDF path, so a browser saves the file while the error page is displayed
        // normally.
        res.set_header("Content-Disposition", R"(attachment; filename="certified.pdf")");
        // The certified document is the uploaded one (a real PDF with the candidate's text).
        res.set_content(received.uploaded_pdf.empty() ? make_pdf("Certified document") : received.uploaded_pdf,
                        "application/pdf");
    });

    // Control endpoints for manual runs and tests in other processes.
    certification.Get("/__control/config", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.set_content(config.to_json().dump(2), "application/json");
    });
    certification.Post("/__control/config", [this](const httplib::Request& req, httplib::Response& res) {
        // With exceptions turned off, malformed JSON gives a discarded value. That is not an
        // object, so it gets the same 400 as a valid array or number.
        const Json body = Json::parse(req.body, nullptr, false);
        if (!body.is_object()) {
            res.status = 400;
            return;
        }
        std::lock_guard lock(mutex);
        // Starting from the current settings lets a caller post only the keys it wants to change.
        // The update replaces top-level values whole, so a posted list takes the place of the old
        // one instead of extending it.
        Json merged = config.to_json();
        merged.update(body);
        config = FakeConfig::from_json(merged);
        // Answers with the settings as read back, so the caller sees what actually took effect.
        res.set_content(config.to_json().dump(2), "application/json");
    });
    certification.Get("/__control/received", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.set_content(received.to_json().dump(2), "application/json");
    });
    // A manual session runs the helper again and again on one instance: each run starts signed out.
    certification.Post("/__control/reset", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // Called with the mutex already held, so it must not try to take a non-recursive mutex
        // again.
        forget_everything();
        res.set_content("{}", "application/json");
    });
    certification.Post("/__control/complete-sms", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // Sets the same flag as a correct code, so an open /otp/ page moves on at its next poll.
        received.sms_completed = true;
        res.set_content("{}", "application/json");
    });
}

// Registers the sign-in and authorization pages shared by both services. The return_to key is
// passed along in the query from page to page, and only at the end does return_address turn it
// into a real address.
void FakeServices::Impl::install_taxisnet() {
    // Where each service expects its users back; only these two, so the fake has no open redirect.
    auto return_address = [this](const std::string& key) {
        // Only the exact key "portal" selects the portal. Anything else, including an empty key,
        // goes to the certification service.
        return key == "portal" ? portal_origin() + "/oauth2/callback" : certification_origin() + "/auth/callback";
    };

    taxisnet.Get("/oauth2/login", [this, return_address](const httplib::Request& req, httplib::Response& res) {
        const std::string back = req.get_param_value("return_to");
        std::lock_guard lock(mutex);
        // A remembered sign-in skips the form only if an earlier one succeeded and the setting
        // allows it. taxis_skip_authorization then decides whether the authorization page is
        // skipped as well.
        if (taxis_signed_in && config.taxis_remember_sign_in) {
            res.set_redirect(config.taxis_skip_authorization ? return_address(back)
                                                             : "/oauth2/authorize?return_to=" + back);
            return;
        }
        // A person signing in by hand adds to whatever the fields hold, so anything the helper typed
        // would reach the fake too.
        const std::string user = config.user_signs_in_after_ms < 0
                                     ? std::string()
                                     : "setTimeout(function(){document.getElementById('j_username').value+='hand-user';"
                                       "document.getElementById('j_password').value+='hand-pass';"
                                       "document.getElementById('taxis-form').submit();}," +
                                           std::to_string(config.user_signs_in_after_ms) + ");";
        // The key is placed in the form's action, so it reaches the POST handler through the query
        // while the two fields arrive in the body. It comes from the request, hence the escaping
        // inside the attribute.
        send_html(res, html_page("TAXISnet",
                                 R"(<h1>Σύνδεση στο TAXISnet</h1>
<form id="taxis-form" method="post" action="/oauth2/login?return_to=)" +
                                     escape_html(back) + R"(">
<p><label for="j_username">Χρήστης</label> <input type="text" id="j_username" name="j_username"></p>
<p><label for="j_password">Κωδικός</label> <input type="password" id="j_password" name="j_password"></p>
<button type="submit" class="btn">Σύνδεση</button></form>)",
                                 user));
    });

    taxisnet.Post("/oauth2/login", [this, return_address](const httplib::Request& req, httplib::Response& res) {
        const std::string back = req.get_param_value("return_to");
        std::lock_guard lock(mutex);
        // Stored on every attempt, so received shows the latest submission even if it was turned
        // away.
        received.username = req.get_param_value("j_username");
        received.password = req.get_param_value("j_password");
        // Any user name and password will do as long as neither is empty. One empty field sends
        // the user back to the form with the same return key.
        received.credentials_received = !received.username.empty() && !received.password.empty();
        if (!received.credentials_received) {
            res.set_redirect("/oauth2/login?return_to=" + back);
            return;
        }
        // Reached only by accepted submissions. Remembered sign-ins do not pass here, so a test
        // can compare this count to see whether the form was filled in again.
        ++received.sign_ins;
        taxis_signed_in = true;
        res.set_redirect(config.taxis_skip_authorization ? return_address(back)
                                                         : "/oauth2/authorize?return_to=" + back);
    });

    // Uses no shared state, so it captures nothing and needs no lock. The key is carried on in the
    // form's action for the POST below.
    taxisnet.Get("/oauth2/authorize", [](const httplib::Request& req, httplib::Response& res) {
        send_html(res, html_page("TAXISnet", R"(<h1>Εξουσιοδότηση</h1><p>Η υπηρεσία ζητά πρόσβαση στα στοιχεία σας.</p>
<form method="post" action="/oauth2/authorize?return_to=)" +
                                                 escape_html(req.get_param_value("return_to")) +
                                                 R"("><button type="submit" class="btn">Αποστολή</button></form>)"));
    });

    taxisnet.Post("/oauth2/authorize", [return_address](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect(return_address(req.get_param_value("return_to")));
    });
}

} // namespace korvel::fake
