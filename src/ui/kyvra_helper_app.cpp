#include "ui/kyvra_helper_app.h"

#include "helper/browser_preference.h"
#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/pdf_check.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"
#include "ui/app_style.h"
#include "ui/kyvra_choice_dialog.h"
#include "ui/user_dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <fstream>
#include <mutex>
#include <vector>

namespace korvel::ui {

namespace {

constexpr int PUMP_INTERVAL_MS = 100;

const char* const UPLOAD_ONLY_ACTION = "upload_only";

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString path_text(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(text_of(helper::path_utf8(path)));
}

const QList<FileType>& pdf_file_types() {
    static const QList<FileType> types{{QStringLiteral("Αρχεία PDF"), QStringLiteral("*.pdf")},
                                       {QStringLiteral("Όλα τα αρχεία"), QStringLiteral("*.*")}};
    return types;
}

bool open_with_system(const QUrl& url) {
    // Where no application claims PDFs, the desktop hands file URLs to the web browser.
    return QDesktopServices::openUrl(url);
}

} // namespace

// One event from the worker to the window.
struct HelperEvent {
    enum class Kind { Status, Prompt, Complete, Error };
    Kind kind = Kind::Status;
    std::string text;
    std::shared_ptr<helper::UiPrompt> prompt;
    std::shared_ptr<const helper::AutomationResult> result;
    std::exception_ptr failure;
    std::shared_ptr<webdriver::Session> session;

    static HelperEvent status(std::string text) {
        HelperEvent event;
        event.text = std::move(text);
        return event;
    }
    static HelperEvent question(std::shared_ptr<helper::UiPrompt> prompt) {
        HelperEvent event;
        event.kind = Kind::Prompt;
        event.prompt = std::move(prompt);
        return event;
    }
};

// The only road from a worker to its window: unbounded, so putting never blocks the worker. It
// outlives the window when a run is still under way, and then answers for the window: questions
// get no answer and a finished run's browser session is let go (which quits it).
struct HelperEventQueue {
    std::mutex mutex;
    std::deque<HelperEvent> events;
    bool window_gone = false;

    // False when the window is gone and the event was dropped.
    bool put(HelperEvent event) {
        std::unique_lock lock(mutex);
        if (window_gone) {
            lock.unlock();
            if (event.prompt) {
                event.prompt->respond(std::nullopt);
            }
            return false;
        }
        events.push_back(std::move(event));
        return true;
    }

    std::optional<HelperEvent> take() {
        std::lock_guard lock(mutex);
        if (events.empty()) {
            return std::nullopt;
        }
        HelperEvent event = std::move(events.front());
        events.pop_front();
        return event;
    }

    // The window is going: no further events are kept, and questions still waiting are answered
    // with no answer so that their worker goes on.
    void close() {
        std::deque<HelperEvent> left;
        {
            std::lock_guard lock(mutex);
            window_gone = true;
            left.swap(events);
        }
        for (HelperEvent& event : left) {
            if (event.prompt) {
                event.prompt->respond(std::nullopt);
            }
        }
    }
};

KyvraHelperApp::KyvraHelperApp(QWidget* root, const helper::EditionConfig& edition,
                               std::optional<helper::ConnectedJob> connected_job, Completion completion_callback,
                               helper::AutomationFactory factory, std::shared_ptr<UserDialogs> dialogs)
    : QWidget(root), root_(root), edition_(edition), connected_job_(connected_job.value_or(helper::ConnectedJob{})),
      completion_callback_(std::move(completion_callback)),
      factory_(factory ? std::move(factory) : helper::AutomationFactory(helper::make_kyvra_automation)),
      dialogs_(dialogs ? std::move(dialogs) : std::shared_ptr<UserDialogs>(make_qt_user_dialogs())),
      open_url_(open_with_system), events_(std::make_shared<HelperEventQueue>()) {
    setObjectName(QStringLiteral("kyvra_helper"));

    QString title = text_of(edition_.product_name);
    title += edition_.beta_build ? QStringLiteral(" — BETA ") : QStringLiteral(" — ");
    title += text_of(edition_.app_version);
    root_->setWindowTitle(title);
    root_->setMinimumSize(760, 690);
    root_->installEventFilter(this);

    if (!edition_.pro_build) {
        last_verified_pdf_ = latest_verified_pdf(helper::download_directory(edition_));
    }

    auto* root_layout = new QVBoxLayout(root_);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->addWidget(this);
    build_layout();
    load_stored_credentials();
    apply_connected_job();

    pump_ = new QTimer(this);
    pump_->setSingleShot(true);
    connect(pump_, &QTimer::timeout, this, &KyvraHelperApp::pump_events);
    pump_->start(PUMP_INTERVAL_MS);
}

KyvraHelperApp::~KyvraHelperApp() {
    if (pump_ != nullptr) {
        pump_->stop();
    }
    events_->close();
    if (worker_.joinable()) {
        // A run that outlives its window finishes on its own (see the header).
        worker_.detach();
    }
}

// --- layout ---------------------------------------------------------------------------------

void KyvraHelperApp::build_layout() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);
    int row = 0;
    const auto gap = [&](int pixels) { grid->setRowMinimumHeight(row++, pixels); };
    const auto label = [this](const QString& text) { return new QLabel(text, this); };

    QString heading_text = text_of(edition_.product_name);
    if (edition_.beta_build) {
        heading_text += QStringLiteral(" — BETA");
    }
    auto* heading = label(heading_text);
    heading->setObjectName(QStringLiteral("helper_heading"));
    heading->setFont(QFont(ui_font_family(), 16, QFont::Bold));
    grid->addWidget(heading, row++, 0, 1, 3);
    gap(14);

    grid->addWidget(label(QStringLiteral("Αρχείο PDF")), row, 0);
    pdf_entry_ = new QLineEdit(this);
    pdf_entry_->setObjectName(QStringLiteral("pdf_entry"));
    grid->addWidget(pdf_entry_, row, 1);
    auto* pdf_buttons = new QHBoxLayout;
    pdf_buttons->setContentsMargins(0, 0, 0, 0);
    pdf_buttons->setSpacing(6);
    auto* choose = new QPushButton(QStringLiteral("Επιλογή…"), this);
    choose->setObjectName(QStringLiteral("choose_pdf"));
    auto* verified_folder = new QPushButton(QStringLiteral("Βεβαιωμένα PDF"), this);
    verified_folder->setObjectName(QStringLiteral("verified_folder"));
    pdf_buttons->addWidget(choose);
    pdf_buttons->addWidget(verified_folder);
    grid->addLayout(pdf_buttons, row++, 2);
    connect(choose, &QPushButton::clicked, this, &KyvraHelperApp::choose_pdf);
    connect(verified_folder, &QPushButton::clicked, this,
            [this] { open_download_folder(QStringLiteral("Βεβαιωμένα PDF"), true); });
    gap(10);

    grid->addWidget(label(QStringLiteral("Browser")), row, 0);
    browser_list_ = new QComboBox(this);
    browser_list_->setObjectName(QStringLiteral("browser_list"));
    for (std::string_view name : helper::SUPPORTED_BROWSERS) {
        browser_list_->addItem(text_of(name));
    }
    browser_list_->setMinimumContentsLength(18);
    browser_list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    browser_list_->setCurrentText(text_of(helper::load_default_browser(edition_.product_id)));
    grid->addWidget(browser_list_, row, 1, Qt::AlignLeft);
    grid->addWidget(label(QStringLiteral("Αποθηκεύεται αυτόματα ως προεπιλογή")), row++, 2);
    connect(browser_list_, &QComboBox::activated, this, [this] { browser_picked(); });

    gap(16);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    grid->addWidget(separator, row++, 0, 1, 3);
    gap(16);

    fill_credentials_ = new QCheckBox(QStringLiteral("Να συμπληρώσει η εφαρμογή τους κωδικούς Taxisnet"), this);
    fill_credentials_->setObjectName(QStringLiteral("fill_credentials"));
    fill_credentials_->setChecked(true);
    grid->addWidget(fill_credentials_, row++, 0, 1, 3);
    connect(fill_credentials_, &QCheckBox::toggled, this, &KyvraHelperApp::fill_credentials_toggled);
    gap(12);

    grid->addWidget(label(QStringLiteral("Χρήστης")), row, 0);
    username_ = new QLineEdit(this);
    username_->setObjectName(QStringLiteral("username"));
    grid->addWidget(username_, row++, 1, 1, 2);
    gap(10);

    grid->addWidget(label(QStringLiteral("Κωδικός")), row, 0);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;")); // "●"
    grid->addWidget(password_, row++, 1, 1, 2);
    gap(10);

    auto* store_row = new QHBoxLayout;
    store_row->setContentsMargins(0, 0, 0, 0);
    store_row->setSpacing(10);
    remember_credentials_ = new QCheckBox(QStringLiteral("Αποθήκευση με κρυπτογράφηση Windows"), this);
    remember_credentials_->setObjectName(QStringLiteral("remember_credentials"));
    remember_credentials_->setChecked(true);
    delete_credentials_ = new QPushButton(QStringLiteral("Διαγραφή αποθηκευμένων"), this);
    delete_credentials_->setObjectName(QStringLiteral("delete_credentials"));
    std::error_code exists_error;
    delete_credentials_->setEnabled(std::filesystem::exists(helper::credentials_path(), exists_error));
    connect(delete_credentials_, &QPushButton::clicked, this, &KyvraHelperApp::delete_stored_credentials);
    store_row->addWidget(remember_credentials_);
    store_row->addWidget(delete_credentials_);
    store_row->addStretch(1);
    grid->addLayout(store_row, row++, 0, 1, 3);
    gap(10);

    auto* note = label(QStringLiteral("Οι κωδικοί δεν εμφανίζονται στο αρχείο καταγραφής. Αν επιλεγεί αποθήκευση, "
                                      "κρυπτογραφούνται για τον τρέχοντα λογαριασμό Windows."));
    note->setObjectName(QStringLiteral("credentials_note"));
    note->setWordWrap(true);
    note->setMaximumWidth(620);
    note->setStyleSheet(QStringLiteral("color: #4b5563;"));
    grid->addWidget(note, row++, 0, 1, 3);
    gap(14);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    const auto button = [this, buttons](const QString& text, const char* name) {
        auto* created = new QPushButton(text, this);
        created->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(created);
        return created;
    };
    start_button_ = button(QStringLiteral("Έναρξη"), "start");
    set_style_name(start_button_, "Accent");
    connect(start_button_, &QPushButton::clicked, this, [this] { start(); });
    if (edition_.pro_build) {
        upload_only_button_ = button(QStringLiteral("Μόνο μεταφόρτωση ήδη βεβαιωμένου PDF"), "upload_only");
        connect(upload_only_button_, &QPushButton::clicked, this, &KyvraHelperApp::start_upload_only);
    }
    close_browser_button_ = button(QStringLiteral("Κλείσιμο browser"), "close_browser");
    close_browser_button_->setEnabled(false);
    connect(close_browser_button_, &QPushButton::clicked, this, &KyvraHelperApp::close_browser);
    if (!edition_.pro_build) {
        open_verified_button_ = button(QStringLiteral("Άνοιγμα βεβαιωμένου PDF"), "open_verified");
        open_verified_button_->setEnabled(last_verified_pdf_.has_value());
        connect(open_verified_button_, &QPushButton::clicked, this, &KyvraHelperApp::open_last_verified_pdf);
        auto* downloads = button(QStringLiteral("Φάκελος λήψεων"), "downloads_folder");
        connect(downloads, &QPushButton::clicked, this,
                [this] { open_download_folder(QStringLiteral("Φάκελος λήψεων"), false); });
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 0, 1, 3);
    gap(18);

    status_ = label(QStringLiteral("Επιλέξτε ένα PDF για να ξεκινήσετε."));
    status_->setObjectName(QStringLiteral("status_line"));
    status_->setFont(QFont(ui_font_family(), 10, QFont::Bold));
    status_->setWordWrap(true);
    status_->setMaximumWidth(640);
    grid->addWidget(status_, row++, 0, 1, 3);
    gap(8);

    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("log"));
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setWordWrapMode(QTextOption::WordWrap);
    log_->setFont(QFont(ui_mono_font_family(), 9));
    log_->setMinimumHeight(log_->fontMetrics().lineSpacing() * 10 + 2 * log_->frameWidth() +
                           2 * static_cast<int>(log_->document()->documentMargin()));
    grid->addWidget(log_, row, 0, 1, 3);
    grid->setRowStretch(row, 1);

    update_start_buttons();
}

void KyvraHelperApp::update_start_buttons() {
    start_button_->setEnabled(!running_);
    if (upload_only_button_ != nullptr) {
        upload_only_button_->setEnabled(edition_.pro_build && !running_);
    }
}

QString KyvraHelperApp::status_text() const {
    return status_->text();
}

QString KyvraHelperApp::log_text() const {
    return log_->toPlainText();
}

void KyvraHelperApp::set_status(const QString& text) {
    status_->setText(text);
}

void KyvraHelperApp::append_log(const QString& text) {
    log_->appendPlainText(QStringLiteral("• ") + text);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

// --- credentials and browser choice ---------------------------------------------------------

void KyvraHelperApp::load_stored_credentials() {
    std::optional<helper::Credentials> stored;
    try {
        stored = helper::load_credentials();
    } catch (const std::exception& error) {
        set_status(QString::fromUtf8(error.what()));
        append_log(QString::fromUtf8(error.what()));
        return;
    }
    if (!stored) {
        return;
    }
    username_->setText(text_of(stored->username));
    password_->setText(text_of(stored->password));
    remember_credentials_->setChecked(true);
    set_status(QStringLiteral("Οι αποθηκευμένοι κωδικοί Taxisnet φορτώθηκαν με ασφάλεια."));
    append_log(QStringLiteral("Φορτώθηκαν οι κρυπτογραφημένοι κωδικοί Taxisnet."));
    delete_credentials_->setEnabled(true);
}

void KyvraHelperApp::fill_credentials_toggled(bool on) {
    username_->setEnabled(on);
    password_->setEnabled(on);
    remember_credentials_->setEnabled(on);
}

void KyvraHelperApp::delete_stored_credentials() {
    if (!dialogs_->question(this, QStringLiteral("Διαγραφή κωδικών"),
                            QStringLiteral("Να διαγραφούν οι αποθηκευμένοι κωδικοί Taxisnet από αυτόν τον υπολογιστή;"),
                            UserDialogs::Answer::No)) {
        return;
    }
    try {
        helper::delete_credentials();
    } catch (const std::exception& error) {
        dialogs_->error(this, QStringLiteral("Αποτυχία διαγραφής"), QString::fromUtf8(error.what()));
        return;
    }
    username_->clear();
    password_->clear();
    delete_credentials_->setEnabled(false);
    set_status(QStringLiteral("Οι αποθηκευμένοι κωδικοί διαγράφηκαν."));
    append_log(QStringLiteral("Διαγράφηκαν οι αποθηκευμένοι κωδικοί Taxisnet."));
}

void KyvraHelperApp::browser_picked() {
    const std::string browser =
        helper::normalize_browser_name(std::string_view(browser_list_->currentText().toStdString()));
    browser_list_->setCurrentText(text_of(browser));
    try {
        helper::save_default_browser(edition_.product_id, browser);
    } catch (const std::exception& error) {
        const QString text =
            QStringLiteral("Δεν αποθηκεύτηκε η προεπιλογή browser: ") + QString::fromUtf8(error.what());
        set_status(text);
        append_log(text);
        return;
    }
    set_status(QStringLiteral("Ο %1 αποθηκεύτηκε ως προεπιλεγμένος browser.").arg(text_of(browser)));
    append_log(QStringLiteral("Προεπιλεγμένος browser: %1.").arg(text_of(browser)));
}

void KyvraHelperApp::apply_connected_job() {
    const QString pdf = text_of(connected_job_.pdf_path).trimmed();
    if (pdf.isEmpty()) {
        return;
    }
    pdf_entry_->setText(text_of(connected_job_.pdf_path));
    const QString document_word =
        connected_job_.document_type == "theory" ? QStringLiteral("θεωρητικών") : QStringLiteral("πρακτικών");
    const QString action_words = connected_job_.action == "certify_upload" ? QStringLiteral("βεβαίωση και μεταφόρτωση")
                                                                           : QStringLiteral("ψηφιακή βεβαίωση");
    root_->setWindowTitle(root_->windowTitle() + QStringLiteral(" — Vazaro Dazav"));
    set_status(QStringLiteral("Το Tavrin παρέδωσε PDF %1 (%2 — %3) για %4. Πατήστε «Έναρξη».")
                   .arg(document_word, text_of(connected_job_.requested_category),
                        text_of(connected_job_.protocol_number), action_words));
    append_log(QStringLiteral("Παραλήφθηκε από το Tavrin: ") +
               text_of(helper::path_utf8(helper::utf8_path(connected_job_.pdf_path).filename())));
}

// --- files and folders ----------------------------------------------------------------------

void KyvraHelperApp::choose_pdf() {
    const QString path = dialogs_->open_file(this, QStringLiteral("Επιλέξτε το PDF για βεβαίωση"), pdf_file_types());
    if (!path.isEmpty()) {
        pdf_entry_->setText(QDir::toNativeSeparators(path));
    }
}

void KyvraHelperApp::open_download_folder(const QString& title, bool blank_line_before_path) {
    const std::filesystem::path folder = helper::download_directory(edition_);
    QString reason;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        reason = QString::fromLocal8Bit(error.message());
    } else if (!open_url_ || !open_url_(QUrl::fromLocalFile(text_of(helper::path_utf8(folder))))) {
        reason = QStringLiteral("Δεν βρέθηκε εφαρμογή για το άνοιγμα του φακέλου.");
    }
    if (reason.isEmpty()) {
        return;
    }
    dialogs_->error(this, title,
                    QStringLiteral("Δεν ήταν δυνατό να ανοίξει ο φάκελος:") +
                        (blank_line_before_path ? QStringLiteral("\n\n") : QStringLiteral("\n")) + path_text(folder) +
                        QStringLiteral("\n\n") + reason);
}

std::optional<std::filesystem::path> KyvraHelperApp::latest_verified_pdf(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<std::pair<fs::file_time_type, fs::path>> pdfs;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        const fs::path& path = it->path();
        std::string extension = helper::path_utf8(path.extension());
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::error_code entry_error;
        if (extension != ".pdf" || !it->is_regular_file(entry_error)) {
            continue;
        }
        const fs::file_time_type modified = it->last_write_time(entry_error);
        if (!entry_error) {
            pdfs.emplace_back(modified, path);
        }
    }
    std::stable_sort(pdfs.begin(), pdfs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [modified, path] : pdfs) {
        std::ifstream file(path, std::ios::binary);
        std::array<char, 5> head{};
        if (file && file.read(head.data(), head.size()) && std::string_view(head.data(), head.size()) == "%PDF-") {
            std::error_code absolute_error;
            fs::path absolute = fs::absolute(path, absolute_error);
            return absolute_error ? path : absolute;
        }
    }
    return std::nullopt;
}

void KyvraHelperApp::open_last_verified_pdf() {
    std::error_code error;
    if (!last_verified_pdf_ || !std::filesystem::is_regular_file(*last_verified_pdf_, error)) {
        last_verified_pdf_ = latest_verified_pdf(helper::download_directory(edition_));
    }
    if (!last_verified_pdf_) {
        open_verified_button_->setEnabled(false);
        dialogs_->information(this, QStringLiteral("Βεβαιωμένο PDF"),
                              QStringLiteral("Δεν βρέθηκε αποθηκευμένο βεβαιωμένο PDF."));
        return;
    }
    const std::filesystem::path pdf = *last_verified_pdf_;
    if (!open_url_ || !open_url_(QUrl::fromLocalFile(text_of(helper::path_utf8(pdf))))) {
        dialogs_->error(this, QStringLiteral("Βεβαιωμένο PDF"),
                        QStringLiteral("Δεν ήταν δυνατό να ανοίξει το αρχείο:\n") + path_text(pdf));
        return;
    }
    set_status(QStringLiteral("Άνοιξε το βεβαιωμένο PDF: ") + text_of(helper::path_utf8(pdf.filename())));
}

// --- closing --------------------------------------------------------------------------------

void KyvraHelperApp::close_browser() {
    if (std::shared_ptr<webdriver::Session> session = std::move(driver_)) {
        driver_.reset();
        try {
            session->quit();
        } catch (...) {
            // A browser the user already closed by hand is no error.
        }
    }
    close_browser_button_->setEnabled(false);
}

bool KyvraHelperApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && event->type() == QEvent::Close && !closed_) {
        on_close();
    }
    return QWidget::eventFilter(watched, event);
}

void KyvraHelperApp::on_close() {
    closed_ = true;
    try {
        helper::save_default_browser(edition_.product_id, helper::normalize_browser_name(std::string_view(
                                                              browser_list_->currentText().toStdString())));
    } catch (...) {
        // Not worth a message on the way out: the choice was already saved when it was made.
    }
    close_browser();
    root_->deleteLater();
}

// --- starting a run -------------------------------------------------------------------------

void KyvraHelperApp::start_upload_only() {
    if (!edition_.pro_build) {
        return;
    }
    const bool go_on = dialogs_->question(
        this, QStringLiteral("Μόνο μεταφόρτωση"),
        QStringLiteral("Το επιλεγμένο PDF πρέπει να είναι ήδη ψηφιακά βεβαιωμένο μέσω Kyvra.\n\n"
                       "Η εφαρμογή θα παραλείψει ολόκληρη τη διαδικασία βεβαίωσης και θα συνδεθεί απευθείας στην "
                       "υπηρεσία σχολών οδηγών για τη μεταφόρτωση.\n\n"
                       "Θέλετε να συνεχίσετε;"));
    if (go_on) {
        start(UPLOAD_ONLY_ACTION);
    }
}

void KyvraHelperApp::start(const std::string& action_override) {
    if (running_) {
        return;
    }
    std::filesystem::path pdf;
    try {
        pdf = helper::validate_pdf(pdf_entry_->text().toStdString());
    } catch (const helper::AutomationError& error) {
        dialogs_->error(this, QStringLiteral("Μη έγκυρο αρχείο"), QString::fromUtf8(error.what()));
        return;
    } catch (const std::exception&) {
        // The file went away or became unreadable between the checks and resolving its path.
        dialogs_->error(this, QStringLiteral("Μη έγκυρο αρχείο"), QStringLiteral("Το PDF δεν μπορεί να διαβαστεί."));
        return;
    }

    const bool fill = fill_credentials_->isChecked();
    std::string username = username_->text().trimmed().toStdString();
    std::string password = password_->text().toStdString();
    if (fill && (username.empty() || password.empty())) {
        dialogs_->error(this, QStringLiteral("Λείπουν στοιχεία"),
                        QStringLiteral("Συμπληρώστε χρήστη και κωδικό ή απενεργοποιήστε την αυτόματη συμπλήρωση."));
        return;
    }
    if (fill && remember_credentials_->isChecked()) {
        try {
            helper::save_credentials(username, password);
        } catch (const std::exception& error) {
            dialogs_->error(this, QStringLiteral("Αποτυχία ασφαλούς αποθήκευσης"), QString::fromUtf8(error.what()));
            return;
        }
        delete_credentials_->setEnabled(true);
        append_log(QStringLiteral("Οι κωδικοί αποθηκεύτηκαν κρυπτογραφημένοι για τον τρέχοντα χρήστη Windows."));
    }

    const std::string browser =
        helper::normalize_browser_name(std::string_view(browser_list_->currentText().toStdString()));
    browser_list_->setCurrentText(text_of(browser));
    try {
        helper::save_default_browser(edition_.product_id, browser);
    } catch (const std::exception& error) {
        append_log(QStringLiteral("Δεν αποθηκεύτηκε η προεπιλογή browser: ") + QString::fromUtf8(error.what()));
    }

    std::shared_ptr<webdriver::Session> previous = std::move(driver_);
    driver_.reset();

    running_ = true;
    update_start_buttons();
    close_browser_button_->setEnabled(false);
    browser_list_->setEnabled(false);

    const bool upload_only = action_override == UPLOAD_ONLY_ACTION;
    if (upload_only) {
        set_status(QStringLiteral("Εκκίνηση μόνο μεταφόρτωσης…"));
        append_log(QStringLiteral("Ξεκίνησε μόνο μεταφόρτωση ήδη ψηφιακά βεβαιωμένου PDF."));
    } else {
        set_status(QStringLiteral("Εκκίνηση…"));
        append_log(QStringLiteral("Ξεκίνησε η διαδικασία."));
    }
    // The typed password goes to the run alone; the next run needs it typed again (or loaded
    // again when the window reopens).
    password_->clear();

    const std::shared_ptr<HelperEventQueue> events = events_;
    helper::AutomationInputs inputs;
    inputs.pdf_path = pdf;
    inputs.username = std::move(username);
    inputs.password = std::move(password);
    inputs.fill_credentials = fill;
    inputs.browser_name = browser;
    inputs.status = [events](const std::string& text) { events->put(HelperEvent::status(text)); };
    // Blocks the worker until the window has answered; with no time-out, as long as the user
    // takes. A window that is gone answers at once with no answer.
    inputs.prompt = [events](const std::shared_ptr<helper::UiPrompt>& prompt) -> std::optional<std::string> {
        if (!prompt) {
            return std::nullopt;
        }
        events->put(HelperEvent::question(prompt));
        return prompt->wait_for_response();
    };
    inputs.connected_action = upload_only ? std::string(UPLOAD_ONLY_ACTION) : connected_job_.action;
    inputs.connected_document_type = connected_job_.document_type;
    inputs.connected_surname = connected_job_.surname;
    inputs.connected_first_name = connected_job_.first_name;
    inputs.connected_tax_id = connected_job_.tax_id;
    inputs.connected_requested_category = connected_job_.requested_category;
    inputs.connected_protocol_number = connected_job_.protocol_number;
    inputs.edition = edition_;

    std::unique_ptr<helper::AutomationRun> run;
    std::exception_ptr construction_failure;
    try {
        run = factory_(std::move(inputs));
        if (!run) {
            throw std::runtime_error("no run was built");
        }
    } catch (...) {
        construction_failure = std::current_exception();
    }

    worker_ =
        std::thread([events, run = std::move(run), previous = std::move(previous), construction_failure]() mutable {
            HelperEvent outcome;
            try {
                if (previous) {
                    events->put(
                        HelperEvent::status("Κλείσιμο της προηγούμενης συνεδρίας browser πριν από τη νέα εργασία…"));
                    try {
                        previous->quit();
                    } catch (...) {
                    }
                    previous.reset();
                }
                if (construction_failure) {
                    std::rethrow_exception(construction_failure);
                }
                outcome.kind = HelperEvent::Kind::Complete;
                outcome.result = std::make_shared<const helper::AutomationResult>(run->run());
            } catch (...) {
                outcome.kind = HelperEvent::Kind::Error;
                outcome.failure = std::current_exception();
                outcome.result.reset();
                if (run) {
                    try {
                        outcome.session = run->driver();
                    } catch (...) {
                    }
                }
            }
            // The run is finished with before the window hears of it, so that the window can join
            // this thread without waiting on the run's own clean-up.
            run.reset();
            // When the window is gone the event is dropped here, and with it the last hold on the
            // run's browser session, which quits it.
            events->put(std::move(outcome));
        });
}

// --- the event pump -------------------------------------------------------------------------

void KyvraHelperApp::pump_events() {
    const QPointer<KyvraHelperApp> self(this);
    while (std::optional<HelperEvent> event = events_->take()) {
        switch (event->kind) {
        case HelperEvent::Kind::Status:
            set_status(text_of(event->text));
            append_log(text_of(event->text));
            break;
        case HelperEvent::Kind::Prompt:
            handle_prompt(event->prompt);
            break;
        case HelperEvent::Kind::Complete:
            run_completed(event->result);
            break;
        case HelperEvent::Kind::Error:
            run_failed(event->failure, std::move(event->session));
            break;
        }
        if (!self || closed_) {
            return;
        }
    }
    pump_->start(PUMP_INTERVAL_MS);
}

bool KyvraHelperApp::bring_to_front() {
    if (root_->isMinimized()) {
        root_->showNormal();
    }
    root_->raise();
    root_->activateWindow();
    bool was_on_top = root_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // On the native window the flag changes in place; on the widget it would hide and re-show
    // the window.
    if (QWindow* handle = root_->windowHandle()) {
        was_on_top = handle->flags().testFlag(Qt::WindowStaysOnTopHint);
        handle->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return was_on_top;
}

void KyvraHelperApp::restore_stay_on_top(bool was_on_top) {
    if (QWindow* handle = root_->windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, was_on_top);
    }
}

void KyvraHelperApp::handle_prompt(const std::shared_ptr<helper::UiPrompt>& prompt) {
    if (!prompt) {
        return;
    }
    const QPointer<KyvraHelperApp> self(this);
    std::optional<std::string> answer;
    bool was_on_top = false;
    try {
        was_on_top = bring_to_front();
        answer = answer_prompt(*prompt);
    } catch (...) {
        // The worker still gets whatever was answered, or no answer.
    }
    if (self) {
        restore_stay_on_top(was_on_top);
    }
    prompt->respond(std::move(answer));
}

std::optional<std::string> KyvraHelperApp::answer_prompt(const helper::UiPrompt& prompt) {
    const QString title = text_of(prompt.title);
    const QString message = text_of(prompt.message);
    if (prompt.kind == "yes_no") {
        return std::string(dialogs_->question(this, title, message) ? helper::PROMPT_YES : helper::PROMPT_NO);
    }
    if (prompt.kind == "choice") {
        return KyvraChoiceDialog::ask(this, prompt);
    }
    if (prompt.kind == "text") {
        const std::optional<QString> typed = dialogs_->ask_text(this, title, message, text_of(prompt.initial));
        if (!typed) {
            return std::nullopt;
        }
        return typed->toStdString();
    }
    if (prompt.kind == "file") {
        dialogs_->information(this, title, message);
        const QString folder = text_of(helper::path_utf8(helper::download_directory(edition_)));
        // A cancelled picker answers with empty text, which the run tells apart from no answer.
        return dialogs_->open_file_in(this, title, pdf_file_types(), folder).toStdString();
    }
    return std::nullopt;
}

// --- the end of a run -----------------------------------------------------------------------

void KyvraHelperApp::finish_worker() {
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = false;
    update_start_buttons();
    browser_list_->setEnabled(true);
}

void KyvraHelperApp::run_completed(const std::shared_ptr<const helper::AutomationResult>& result) {
    driver_ = result->driver;
    if (!edition_.pro_build && !result->verified_pdf.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(result->verified_pdf, error);
        last_verified_pdf_ = error ? result->verified_pdf : absolute;
    }
    finish_worker();
    close_browser_button_->setEnabled(true);
    if (open_verified_button_ != nullptr) {
        open_verified_button_->setEnabled(true);
    }

    QString text = text_of(result->message) + QStringLiteral("\n\nΑρχείο:\n") + path_text(result->verified_pdf);
    const QPointer<KyvraHelperApp> self(this);
    if (edition_.pro_build) {
        dialogs_->information(plain_box_owner(), QStringLiteral("Έτοιμο"), text);
    } else {
        text += QStringLiteral("\n\nΜπορείτε να το ανοίξετε από το κουμπί «Άνοιγμα βεβαιωμένου PDF».");
        foreground_message(false, QStringLiteral("Έτοιμο"), text);
    }
    if (!self) {
        return;
    }
    if (completion_callback_) {
        completion_callback_(*result);
    }
}

void KyvraHelperApp::run_failed(const std::exception_ptr& failure, std::shared_ptr<webdriver::Session> session) {
    driver_ = std::move(session);
    finish_worker();
    close_browser_button_->setEnabled(driver_ != nullptr);

    const QString message = friendly_error(failure);
    set_status(message);
    append_log(QStringLiteral("Σφάλμα: ") + message);
    const QString title = QStringLiteral("Η διαδικασία σταμάτησε");
    if (edition_.pro_build) {
        dialogs_->error(plain_box_owner(), title, message);
        return;
    }
    // The certified PDF may have been saved before the run stopped.
    if (std::optional<std::filesystem::path> newest = latest_verified_pdf(helper::download_directory(edition_))) {
        last_verified_pdf_ = std::move(newest);
        open_verified_button_->setEnabled(true);
    }
    foreground_message(true, title, message);
}

QWidget* KyvraHelperApp::plain_box_owner() const {
    // The application's own window: the lesson book when the helper was opened from it.
    QWidget* parent = root_->parentWidget();
    return parent != nullptr ? parent->window() : root_;
}

void KyvraHelperApp::foreground_message(bool error, const QString& title, const QString& text) {
    const QPointer<KyvraHelperApp> self(this);
    bool was_on_top = false;
    try {
        was_on_top = bring_to_front();
        if (error) {
            dialogs_->error(this, title, text);
        } else {
            dialogs_->information(this, title, text);
        }
    } catch (...) {
    }
    if (self) {
        restore_stay_on_top(was_on_top);
    }
}

QString KyvraHelperApp::friendly_error(const std::exception_ptr& failure) {
    static const QString unexpected = QStringLiteral(
        "Παρουσιάστηκε απρόβλεπτο σφάλμα. Ο browser έμεινε ανοιχτός στο σημείο όπου σταμάτησε η διαδικασία.");
    if (!failure) {
        return unexpected;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const helper::AutomationError& error) {
        return QString::fromUtf8(error.what());
    } catch (const webdriver::TimeoutError&) {
        return QStringLiteral("Η σελίδα άργησε να ανταποκριθεί. Ελέγξτε τον ανοιχτό browser και δοκιμάστε ξανά.");
    } catch (...) {
        return unexpected;
    }
}

} // namespace korvel::ui
