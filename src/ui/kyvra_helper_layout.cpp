// The helper window's widgets in their grid, the start buttons' state, the status line and the log.

#include "helper/browser_preference.h"
#include "helper/credential_store.h"
#include "helper/helper_settings.h"
#include "ui/app_style.h"
#include "ui/kyvra_helper_app.h"
#include "ui/kyvra_helper_events.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace korvel::ui {

namespace {

// Builds the helper window once, top to bottom, in a three-column grid, and keeps the widgets
// other methods need in members. User actions reach those methods through the signal connections
// made here. Afterwards the running_ flag decides which of the start and stop buttons can be
// pressed, through update_start_buttons, while set_status replaces the status line and append_log
// adds to the log. Those methods use the widget pointers directly, so build_layout has to run
// before them.
constexpr int STATUS_LINES = 4;

} // namespace

// The local row counter is the grid's cursor: widgets sharing a row use row, and the last one
// placed there uses row++. A new line of widgets must keep to this, or it lands on top of its
// neighbour. The widgets are children of this window, which deletes them.
void KyvraHelperApp::build_layout() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(10);
    // Vertical distance comes from the gap rows alone, so each one can have its own height.
    grid->setVerticalSpacing(0);
    // The middle column takes the spare width, so the entry fields grow with the window while
    // labels and side buttons keep their size.
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Uses up a whole empty row of the given height. The heading sits in row 0, the first gap
    // takes row 1, and the PDF entry therefore lands in row 2.
    const auto gap = [&](int pixels) { grid->setRowMinimumHeight(row++, pixels); };
    const auto label = [this](const QString& text) { return new QLabel(text, this); };

    QString heading_text = text_of(edition_.product_name);
    if (edition_.beta_build) {
        heading_text += QStringLiteral(" — BETA");
    }
    auto* heading = label(heading_text);
    heading->setObjectName(QStringLiteral("helper_heading"));
    heading->setFont(QFont(ui_font_family(), 16, QFont::Bold));
    grid->addWidget(heading, row, 0, 1, 2);
    auto* top_buttons = new QHBoxLayout;
    top_buttons->setContentsMargins(0, 0, 0, 0);
    top_buttons->setSpacing(6);
    services_button_ = new QPushButton(QStringLiteral("Ρυθμίσεις υπηρεσιών…"), this);
    services_button_->setObjectName(QStringLiteral("service_settings"));
    auto* help = new QPushButton(QStringLiteral("Βοήθεια"), this);
    help->setObjectName(QStringLiteral("user_guide"));
    help->setToolTip(QStringLiteral("Οδηγός χρήσης (F1)"));
    top_buttons->addWidget(services_button_);
    top_buttons->addWidget(help);
    grid->addLayout(top_buttons, row++, 2, Qt::AlignRight | Qt::AlignVCenter);
    connect(services_button_, &QPushButton::clicked, this, [this] { open_service_settings(); });
    connect(help, &QPushButton::clicked, this, &KyvraHelperApp::show_user_guide);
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
    // The item's text is what the user reads (marks included); its data is the browser's name.
    for (std::string_view name : helper::SUPPORTED_BROWSERS) {
        browser_list_->addItem(text_of(helper::browser_display_name(name)), text_of(name));
    }
    browser_list_->setMinimumContentsLength(18);
    // Wide enough for its longest entry, marks included ("Microsoft Edge — δεν βρέθηκε").
    browser_list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Comes after the loop, so the list already holds its items when the saved choice is shown.
    show_chosen_browser(helper::load_default_browser(edition_.product_id));
    grid->addWidget(browser_list_, row, 1, Qt::AlignLeft);
    grid->addWidget(label(QStringLiteral("Αποθηκεύεται αυτόματα ως προεπιλογή")), row++, 2);
    // The activated signal is sent for a pick by the user, not for a change made from code, so
    // showing the saved choice does not count as picking it.
    connect(browser_list_, &QComboBox::activated, this, [this] { browser_picked(); });

    gap(16);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    grid->addWidget(separator, row++, 0, 1, 3);
    gap(16);

    fill_credentials_ = new QCheckBox(QStringLiteral("Να συμπληρώσει η εφαρμογή τους κωδικούς Taxisnet"), this);
    fill_credentials_->setObjectName(QStringLiteral("fill_credentials"));
    // Checked before the signal is connected, so the handler does not run here. It need not: the
    // fields below start out enabled, which is what a checked box means.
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
    // Masks the display only; text() still returns what was typed.
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;")); // "●"
    grid->addWidget(password_, row++, 1, 1, 2);
    gap(10);

    auto* store_row = new QHBoxLayout;
    store_row->setContentsMargins(0, 0, 0, 0);
    store_row->setSpacing(10);
    remember_credentials_ = new QCheckBox(REMEMBER_CREDENTIALS_TEXT, this);
    remember_credentials_->setObjectName(QStringLiteral("remember_credentials"));
    remember_credentials_->setChecked(true);
    delete_credentials_ = new QPushButton(QStringLiteral("Διαγραφή αποθηκευμένων"), this);
    delete_credentials_->setObjectName(QStringLiteral("delete_credentials"));
    std::error_code exists_error;
    // The error_code overload keeps a failed lookup from throwing out of the layout; the button
    // then starts disabled. load_stored_credentials enables it once a pair has been read.
    delete_credentials_->setEnabled(std::filesystem::exists(helper::credentials_path(), exists_error));
    connect(delete_credentials_, &QPushButton::clicked, this, &KyvraHelperApp::delete_stored_credentials);
    store_row->addWidget(remember_credentials_);
    store_row->addWidget(delete_credentials_);
    store_row->addStretch(1);
    grid->addLayout(store_row, row++, 0, 1, 3);
    gap(10);

    auto* note = label(CREDENTIALS_NOTE_TEXT);
    note->setObjectName(QStringLiteral("credentials_note"));
    note->setWordWrap(true);
    // Together with the word wrap this breaks the note into lines instead of letting one long
    // sentence set the window's width.
    note->setMaximumWidth(620);
    note->setStyleSheet(QStringLiteral("color: #4b5563;"));
    grid->addWidget(note, row++, 0, 1, 3);
    gap(14);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    // Adds each button to the row as it is created, so the order of the calls below is the order
    // on screen, left to right.
    const auto button = [this, buttons](const QString& text, const char* name) {
        auto* created = new QPushButton(text, this);
        created->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(created);
        return created;
    };
    start_button_ = button(QStringLiteral("Έναρξη"), "start");
    set_style_name(start_button_, "Accent");
    connect(start_button_, &QPushButton::clicked, this, [this] { start(); });
    stop_button_ = button(QStringLiteral("Διακοπή"), "stop");
    connect(stop_button_, &QPushButton::clicked, this, &KyvraHelperApp::stop);
    // Other editions do not create this button, which is why update_start_buttons tests the
    // pointer before using it.
    if (edition_.pro_build) {
        upload_only_button_ = button(QStringLiteral("Μόνο μεταφόρτωση ήδη βεβαιωμένου PDF"), "upload_only");
        connect(upload_only_button_, &QPushButton::clicked, this, &KyvraHelperApp::start_upload_only);
    }
    close_browser_button_ = button(QStringLiteral("Κλείσιμο browser"), "close_browser");
    // There is no session to close yet. run_completed enables the button, and run_failed does so
    // when the failed run hands a session back.
    close_browser_button_->setEnabled(false);
    connect(close_browser_button_, &QPushButton::clicked, this, &KyvraHelperApp::close_browser);
    // The pro edition has neither of these two buttons. Code that touches open_verified_button_
    // must check the pointer, as run_completed does, or the edition, as run_failed does by
    // returning early for pro.
    if (!edition_.pro_build) {
        open_verified_button_ = button(QStringLiteral("Άνοιγμα βεβαιωμένου PDF"), "open_verified");
        // Reads last_verified_pdf_ at this moment, so a path found earlier counts only if it was
        // stored before the layout is built.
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
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for four lines at the window's full width, whatever the text: the longest statuses
    // (a stop during the portal upload, a service that does not answer) are read whole, and the
    // log below never moves during a run.
    status_->setMinimumWidth(0);
    // With the Ignored policy the label's wanted width does not count, so a long message wraps
    // inside the window instead of widening it. Fixed holds the height set below.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Measured as the label lays out wrapped text (a line is the font's height, which can exceed
    // its line spacing), not as lines times the spacing.
    const QString four_lines = QStringLiteral("Ά\nΆ\nΆ\nΆ").left(2 * STATUS_LINES - 1);
    const int text_height =
        status_->fontMetrics().boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, four_lines).height();
    // The measured height covers the text alone; the label's margin and frame are added for both
    // top and bottom, or the last line would be cut.
    status_->setFixedHeight(text_height + 2 * status_->margin() + 2 * status_->frameWidth());
    grid->addWidget(status_, row++, 0, 1, 3);
    gap(8);

    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("log"));
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setWordWrapMode(QTextOption::WordWrap);
    log_->setFont(QFont(ui_mono_font_family(), 9));
    // At least ten lines of log stay visible. With a line spacing of 14, a frame of 1 and a
    // document margin of 4 this gives 140 + 2 + 8 = 150 pixels.
    log_->setMinimumHeight(log_->fontMetrics().lineSpacing() * 10 + 2 * log_->frameWidth() +
                           2 * static_cast<int>(log_->document()->documentMargin()));
    grid->addWidget(log_, row, 0, 1, 3);
    // row was not advanced after the log was placed, so the stretch falls on the log's own row,
    // and extra window height goes to it.
    grid->setRowStretch(row, 1);

    // Left to the end because it needs the start and stop buttons to exist; it sets their first
    // state from running_.
    update_start_buttons();
}

// Start and stop are opposites, so a second run cannot be started from the button while one is
// under way. Nothing calls this by itself when running_ changes: set the flag first, then call it,
// as finish_worker does.
void KyvraHelperApp::update_start_buttons() {
    start_button_->setEnabled(!running_);
    stop_button_->setEnabled(running_);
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

// Scrolls to the end after adding, so the newest entry is in view even if the user had scrolled
// up.
void KyvraHelperApp::append_log(const QString& text) {
    log_->appendPlainText(QStringLiteral("• ") + text);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

} // namespace korvel::ui
