// The driving-school portal: a small single-page-like application in the shapes the helper knows
// (Angular Material list, drop zone, snack-bar notices).

#include "fake_services/fake_services_impl.h"

#include <QString>

namespace korvel::fake {

namespace {

// Reduces text to a form in which case, accents and extra spaces do not matter. " Παπαδόπουλος "
// becomes "ΠΑΠΑΔΟΠΟΥΛΟΣ". Both sides of a comparison must go through it.
std::string fold(const std::string& text) {
    // Decomposition splits "ό" into "ο" and a separate combining accent. Without it the loop below
    // would find no mark to drop in a precomposed letter.
    const QString decomposed = QString::fromStdString(text).normalized(QString::NormalizationForm_D);
    QString kept;
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            kept.append(c);
        }
    }
    // Upper case also makes final "ς" and "σ" equal, since both become "Σ". simplified() trims the
    // ends and collapses inner runs of whitespace to one space.
    return kept.toUpper().simplified().toStdString();
}

// Needs MIRROR, SEARCH_HANGS and VANISH declared ahead of it, which the list page's handler does.
// Typing restarts a 300 ms timer, so a quick burst causes one search, and results appear 300 ms
// after the reply. SEARCH_HANGS drops the reply and leaves the spinner showing. The row whose id
// equals VANISH is removed 3 seconds after it is drawn. A name in the address fills the field and
// searches at once, without rewriting the address.
constexpr const char* CANDIDATES_SCRIPT = R"JS(
var field = document.querySelector("input[name='textSearch']");
var results = document.getElementById('results');
var spinner = document.getElementById('spinner');
var timer = null;
function render(list) {
  results.innerHTML = '';
  list.forEach(function (c) {
    var row = document.createElement('tr');
    var cell = document.createElement('td');
    var link = document.createElement('a');
    link.className = 'font-weight-bold';
    link.href = '/driving-school/candidates/' + c.id + '/view';
    link.textContent = c.surname + ' ' + c.first_name;
    cell.appendChild(link);
    row.appendChild(cell);
    var tax = document.createElement('td');
    tax.textContent = c.tax_id;
    row.appendChild(tax);
    results.appendChild(row);
    if (c.id === VANISH) {
      setTimeout(function () { if (row.parentNode) { row.parentNode.removeChild(row); } }, 3000);
    }
  });
}
function search(query, mirror) {
  spinner.style.display = 'block';
  if (mirror) {
    var params = new URLSearchParams();
    params.set('name', query);
    history.replaceState(null, '', '/driving-school/candidates?' + params.toString());
  }
  fetch('/api/candidates?name=' + encodeURIComponent(query)).then(function (r) { return r.json(); })
    .then(function (list) {
      if (SEARCH_HANGS) { return; }
      setTimeout(function () { render(list); spinner.style.display = 'none'; }, 300);
    });
}
field.addEventListener('input', function () {
  clearTimeout(timer);
  timer = setTimeout(function () { search(field.value.trim(), MIRROR); }, 300);
});
var initial = new URLSearchParams(location.search).get('name');
if (initial) { field.value = initial; search(initial, false); }
)JS";

// Relies on the constants the candidate page's handler puts before it. The add button is enabled
// only while both a type and a file are set, and RESELECT clears the type when a file arrives, so
// the type must be picked again. The input is emptied after its file is taken, so choosing the
// same file again still fires a change event; the file itself lives on in chosenFile. A rejected
// file is not stored. HANGS ignores the upload's reply, leaving the dialog open.
constexpr const char* CANDIDATE_SCRIPT = R"JS(
var chosenType = '';
var chosenFile = null;
function notice(text) {
  var bar = document.createElement('simple-snack-bar');
  bar.setAttribute('role', 'alert');
  var label = document.createElement('div');
  label.className = 'mat-mdc-snack-bar-label';
  label.textContent = text;
  bar.appendChild(label);
  document.body.appendChild(bar);
}
function refreshButton() {
  var add = document.getElementById('add-file');
  if (add) { add.disabled = !(chosenType && chosenFile); }
}
function openDialog() {
  if (document.querySelector('mat-dialog-container')) { return; }
  chosenType = ''; chosenFile = null;
  var dialog = document.createElement('mat-dialog-container');
  dialog.setAttribute('role', 'dialog');
  dialog.className = 'mat-mdc-dialog-container';
  dialog.innerHTML = '<gdme-upload-attachment-modal><h2>Προσθήκη Επισυναπτόμενου Αρχείου</h2>' +
    '<mat-select name="selectAttachmentType" role="combobox" tabindex="0"><span class="value">Είδος αρχείου</span></mat-select>' +
    '<div class="options"></div>' +
    '<gdme-attachment-uploader><ngx-dropzone><ngx-dropzone-label>Αναζητήστε το αρχείο</ngx-dropzone-label>' +
    '<input type="file" id="' + INPUT_PREFIX + Date.now() + '" accept="application/pdf" style="display:none"></ngx-dropzone>' +
    '<div class="previews"></div></gdme-attachment-uploader>' +
    '<button type="button" id="add-file" disabled>Προσθήκη αρχείου</button>' +
    '<button type="button" id="cancel">Ακύρωση</button></gdme-upload-attachment-modal>';
  document.body.appendChild(dialog);
  var select = dialog.querySelector('mat-select');
  var options = dialog.querySelector('.options');
  select.addEventListener('click', function () {
    options.innerHTML = '';
    TYPES.forEach(function (type) {
      var option = document.createElement('mat-option');
      option.setAttribute('role', 'option');
      option.textContent = type;
      option.addEventListener('click', function () {
        chosenType = type;
        select.querySelector('.value').textContent = type;
        options.innerHTML = '';
        refreshButton();
      });
      options.appendChild(option);
    });
  });
  var input = dialog.querySelector('ngx-dropzone input');
  input.addEventListener('change', function () {
    var file = input.files[0];
    input.value = '';
    if (!file) { return; }
    if (REJECT && REJECT_IN_DIALOG) {
      var refusal = document.createElement('p');
      refusal.setAttribute('role', 'alert');
      refusal.textContent = 'Το αρχείο ' + file.name + ' είναι ΜΗ ΑΠΟΔΕΚΤΟ. Επιτρέπονται μόνο αρχεία τύπου PDF ' +
        'με ψηφιακή υπογραφή ή ψηφιακή βεβαίωση εγγράφου, μεγέθους έως 3 MB, των οποίων το όνομα δεν περιέχει ' +
        'ειδικούς χαρακτήρες. Για κάθε υποψήφιο οδηγό επιτρέπεται ένα αρχείο ανά είδος επισυναπτόμενου· ' +
        'για αντικατάσταση διαγράψτε πρώτα το υπάρχον αρχείο από τη λίστα των επισυναπτόμενων αρχείων.';
      dialog.querySelector('gdme-attachment-uploader').appendChild(refusal);
      return;
    }
    if (REJECT) { notice('Το αρχείο ' + file.name + ' είναι ΜΗ ΑΠΟΔΕΚΤΟ.'); return; }
    chosenFile = file;
    var preview = document.createElement('ngx-dropzone-preview');
    var label = document.createElement('ngx-dropzone-label');
    label.textContent = file.name;
    preview.appendChild(label);
    var previews = dialog.querySelector('.previews');
    previews.innerHTML = '';
    previews.appendChild(preview);
    if (RESELECT) { chosenType = ''; select.querySelector('.value').textContent = 'Είδος αρχείου'; }
    refreshButton();
  });
  dialog.querySelector('#cancel').addEventListener('click', function () { dialog.remove(); });
  dialog.querySelector('#add-file').addEventListener('click', function () {
    var form = new FormData();
    form.append('type', chosenType);
    form.append('file', chosenFile, chosenFile.name);
    fetch('/api/candidates/' + CANDIDATE + '/attachments', {method: 'POST', body: form}).then(function () {
      if (HANGS) { return; }
      dialog.remove();
      notice(ERROR_NOTICE ? 'ΣΦΑΛΜΑ: η μεταφόρτωση του αρχείου απέτυχε.' : 'Το αρχείο προστέθηκε επιτυχώς.');
    });
  });
}
document.getElementById('upload').addEventListener('click', openDialog);
)JS";

// Gives the JavaScript literal, so the setting can be joined into the script text as a real
// boolean.
std::string js_bool(bool value) {
    return value ? "true" : "false";
}

} // namespace

// Registers the portal in the order it is used: login page, return from TAXISnet, home, candidate
// list, candidate page and attachment upload. The two scripts above run in the pages and call the
// /api routes. Pages under /driving-school/ send a visitor who is not signed in back to the login
// page.
void FakeServices::Impl::install_portal() {
    // Takes and releases the mutex by itself, so handlers must call it before taking their own
    // lock.
    auto signed_in = [this] {
        std::lock_guard lock(mutex);
        return portal_signed_in;
    };

    // Every request the portal gets is recorded by install_failures, which owns its pre-routing.

    portal.Get("/driving-school-login", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        if (config.portal_signed_in || portal_signed_in) {
            // When config alone grants the sign-in, the flag must still be stored: the home page
            // checks only the flag and would otherwise redirect back here endlessly.
            portal_signed_in = true;
            res.set_redirect("/driving-school/home");
            return;
        }
        // Without the setting the page has no link to TAXISnet at all. The key "portal" is the one
        // return_address maps to this server's /oauth2/callback.
        const std::string button = config.portal_login_button
                                       ? R"(<a class="btn" href=")" + taxisnet_origin() +
                                             R"(/oauth2/login?return_to=portal">Σύνδεση μέσω Taxisnet</a>)"
                                       : std::string();
        send_html(res, html_page("Σχολές οδηγών", "<h1>Υπηρεσία σχολών οδηγών</h1>" + button));
    });

    portal.Get("/oauth2/callback", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // Arriving here is what signs the portal in; the pages below look at this flag alone.
        portal_signed_in = true;
        res.set_redirect("/driving-school/home");
    });

    portal.Get("/driving-school/home", [this, signed_in](const httplib::Request&, httplib::Response& res) {
        if (!signed_in()) {
            res.set_redirect("/driving-school-login");
            return;
        }
        std::lock_guard lock(mutex);
        // With the setting off, the button is still drawn but has no click action, so the list can
        // be reached only by its address.
        const std::string action =
            config.candidates_entry_works ? R"( onclick="location.href='/driving-school/candidates'")" : "";
        send_html(res,
                  html_page("Σχολές οδηγών", R"(<h1>Αρχική</h1><button type="button" data-cy="driving-licenses-btn")" +
                                                 action + ">Διαχείριση Υποψήφιων Οδηγών</button>"));
    });

    portal.Get("/driving-school/candidates", [this, signed_in](const httplib::Request&, httplib::Response& res) {
        if (!signed_in()) {
            res.set_redirect("/driving-school-login");
            return;
        }
        std::lock_guard lock(mutex);
        // The declarations must come before the script text that uses them. The candidate id goes
        // through Json, which adds the quotes and escapes a JavaScript string needs.
        send_html(res, html_page("Υποψήφιοι οδηγοί", R"(<h1>Διαχείριση Υποψήφιων Οδηγών</h1>
<input matinput type="text" name="textSearch" placeholder="Αναζήτηση">
<mat-spinner id="spinner" style="display:none">…</mat-spinner>
<table><tbody id="results"></tbody></table>)",
                                 "var MIRROR=" + js_bool(config.mirror_filter) +
                                     ";var SEARCH_HANGS=" + js_bool(config.search_hangs) + ";var VANISH=" +
                                     Json(config.vanishing_candidate).dump() + ";" + CANDIDATES_SCRIPT));
    });

    portal.Get("/api/candidates", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string query = req.get_param_value("name");
        std::lock_guard lock(mutex);
        // Keeps the text exactly as received, before folding, so tests see what was really
        // searched for and how often.
        received.searches.push_back(query);
        Json list = Json::array();
        // Folded once outside the loop, as the query is the same for every candidate.
        const std::string folded = fold(query);
        for (const auto& c : config.candidates) {
            // The surname matches on any part, ignoring case and accents, so "παπ" finds
            // "Παπαδόπουλος". The tax number must equal the raw query in full. First names are not
            // searched. An empty or blank query returns nothing, because an empty string would
            // otherwise be found in every surname.
            if (!folded.empty() && (fold(c.surname).find(folded) != std::string::npos || c.tax_id == query)) {
                list.push_back(
                    {{"id", c.id}, {"surname", c.surname}, {"first_name", c.first_name}, {"tax_id", c.tax_id}});
            }
        }
        res.set_content(list.dump(), "application/json");
    });

    // The pattern admits ids made of letters, digits and underscores; a candidate whose id
    // contains a hyphen would not reach this page.
    portal.Get(R"(/driving-school/candidates/(\w+)/view)", [this, signed_in](const httplib::Request& req,
                                                                             httplib::Response& res) {
        if (!signed_in()) {
            res.set_redirect("/driving-school-login");
            return;
        }
        const std::string id = req.matches[1].str();
        std::lock_guard lock(mutex);
        std::string name;
        // There is no break, so if two candidates share an id the later one supplies the name.
        for (const auto& c : config.candidates) {
            if (c.id == id) {
                name = c.surname + " " + c.first_name;
            }
        }
        // A found candidate always gives at least the joining space, so an empty name means the id
        // is unknown.
        if (name.empty()) {
            res.status = 404;
            return;
        }
        Json types = config.attachment_types;
        // REJECT is true if either rejection setting is on, because the script looks at
        // REJECT_IN_DIALOG only after REJECT. Setting reject_file_in_dialog alone is therefore
        // enough to get the refusal inside the dialog, while reject_file alone gives the snack-bar
        // notice.
        const std::string script =
            "var TYPES=" + types.dump() + ";var CANDIDATE=" + Json(id).dump() +
            ";var INPUT_PREFIX=" + Json(config.dropzone_id_without_prefix ? "upload-" : "attachment-").dump() +
            ";var REJECT=" + js_bool(config.reject_file || config.reject_file_in_dialog) +
            ";var REJECT_IN_DIALOG=" + js_bool(config.reject_file_in_dialog) +
            ";var RESELECT=" + js_bool(config.add_button_needs_reselect) +
            ";var HANGS=" + js_bool(config.upload_hangs) + ";var ERROR_NOTICE=" + js_bool(config.upload_error_notice) +
            ";" + CANDIDATE_SCRIPT;
        // The name is placed in HTML here, so it is escaped, unlike the script values above, which
        // are encoded as JSON.
        send_html(res, html_page("Υποψήφιος οδηγός",
                                 "<h1>" + escape_html(name) +
                                     R"(</h1><h2>Επισυναπτόμενα αρχεία</h2>
<button type="button" id="upload">Μεταφόρτωση</button>)",
                                 script));
    });

    portal.Post(R"(/api/candidates/(\w+)/attachments)", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        // The id is taken from the path without looking it up, so the record shows whichever
        // candidate the page posted to.
        received.attachment_candidate = req.matches[1].str();
        // Each part is stored only if present, so a request lacking one leaves the earlier value
        // in place. The upload is recorded even under upload_hangs or upload_error_notice, since
        // those change only what the page does with the reply.
        if (const auto type = req.files.find("type"); type != req.files.end()) {
            received.attachment_type = type->second.content;
        }
        if (const auto file = req.files.find("file"); file != req.files.end()) {
            received.attachment_file_name = file->second.filename;
            received.attachment_bytes = file->second.content;
        }
        res.set_content("{}", "application/json");
    });
}

} // namespace korvel::fake
