/*
 * Builds an application-modal form from the current settings, reads it back into a SchoolFields
 * value and passes that value to a save callback. The one-line fields are driven by a table of
 * keys: the constructor makes an editor for each key and stores it in fields_, and values() walks
 * that map, so reading and writing both go through school_field(). The projects folder travels
 * separately: save() checks it but does not pass it to the callback, and it is available through
 * projects_folder(). Saving closes the dialog only after the name, the folder and the callback
 * have all passed.
 */
#include "ui/school_settings_dialog.h"

#include "ui/app_style.h"
#include "ui/user_dialogs.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace korvel::ui {
namespace {

// The key selects the member through school_field(), names the editor object and indexes fields_,
// so it has to be one that school_field() knows. Captions hold Greek text and are decoded as
// UTF-8, while the plain ASCII keys can be read as Latin-1.
struct Caption {
    const char* key;
    const char* caption;
};

// The one-line fields in the order of the dialog; the stamp lines come after them.
constexpr Caption LINE_FIELDS[] = {
    {"school_name", "Επωνυμία σχολής"},
    {"school_licences", "Αριθμοί αδειών σχολής / εκπαιδευτή / ΚΕΘΕΥΟ"},
    {"school_address", "Διεύθυνση"},
    {"school_phone", "Τηλέφωνο"},
    {"school_email", "Email"},
    {"school_afm", "ΑΦΜ"},
    {"school_doy", "ΔΟΥ"},
    {"study_director", "Ονοματεπώνυμο Διευθυντή Σπουδών"},
    {"school_owner", "Ονοματεπώνυμο Ιδιοκτήτη της Σχολής"},
};

// At the initial width of 760 the margins leave 760 - 2 * 16 = 728 pixels, so the cap of 700 fits
// inside and long text wraps instead of widening the dialog.
QLabel* wrapped_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setMaximumWidth(700);
    return label;
}

} // namespace

// The settings are read only during construction, but dialogs is kept as a reference and must
// outlive this dialog.
SchoolSettingsDialog::SchoolSettingsDialog(QWidget* parent, const Settings& settings, UserDialogs& dialogs,
                                           SaveAction on_save, const QString& projects_folder,
                                           const QString& default_folder)
    : QDialog(parent), dialogs_(dialogs), on_save_(std::move(on_save)) {
    setObjectName(QStringLiteral("school_settings_dialog"));
    setWindowTitle(QStringLiteral("Ρυθμίσεις σχολής"));
    setWindowModality(Qt::ApplicationModal);
    // The dialog deletes itself once closed, so it has to be created with new, and a plain pointer
    // to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 690);
    setMinimumSize(680, 600);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);

    int row = 0;
    grid->addWidget(wrapped_label(QStringLiteral("Τα παρακάτω στοιχεία αποθηκεύονται μόνο στον υπολογιστή και "
                                                 "χρησιμοποιούνται στην κεφαλίδα και στη σφραγίδα του PDF."),
                                  this),
                    row++, 0, 1, 2);
    grid->setRowMinimumHeight(row++, 2); // with the spacing: 14 pixels above the fields

    for (const Caption& field : LINE_FIELDS) {
        auto* caption = new QLabel(QString::fromUtf8(field.caption), this);
        auto* entry = new QLineEdit(this);
        entry->setObjectName(QString::fromLatin1(field.key));
        entry->setText(QString::fromStdString(school_field(settings.school, field.key)));
        // The map only borrows the editor; the dialog owns it as its Qt parent.
        fields_[field.key] = entry;
        grid->addWidget(caption, row, 0);
        grid->addWidget(entry, row, 1);
        ++row;
    }

    // Where the register ("Υποψήφιοι") looks for the school's project files.
    auto* folder_caption = new QLabel(QStringLiteral("Φάκελος έργων της σχολής"), this);
    auto* folder_row = new QHBoxLayout;
    folder_row->setSpacing(4);
    projects_folder_ = new QLineEdit(this);
    projects_folder_->setObjectName(QStringLiteral("school_projects_folder"));
    projects_folder_->setText(projects_folder);
    // The default shows as a hint while the field is empty. A placeholder is not text, so
    // projects_folder() still returns an empty string in that state.
    projects_folder_->setPlaceholderText(default_folder);
    auto* choose = new QPushButton(QStringLiteral("Επιλογή…"), this);
    choose->setObjectName(QStringLiteral("choose_projects_folder"));
    choose->setAutoDefault(false);
    folder_row->addWidget(projects_folder_, 1);
    folder_row->addWidget(choose);
    grid->addWidget(folder_caption, row, 0);
    grid->addLayout(folder_row, row, 1);
    ++row;
    connect(choose, &QPushButton::clicked, this, &SchoolSettingsDialog::choose_projects_folder);

    auto* stamp_caption = new QLabel(QStringLiteral("Πρόσθετες γραμμές σφραγίδας"), this);
    stamp_ = new QPlainTextEdit(this);
    stamp_->setObjectName(QStringLiteral("school_stamp_extra"));
    QFont stamp_font(ui_font_family());
    stamp_font.setPointSize(10);
    stamp_->setFont(stamp_font);
    // Measured after setFont(), because the line height depends on the font: with a spacing of 16
    // pixels the minimum is 16 * 6 + 12 = 108.
    stamp_->setMinimumHeight(stamp_->fontMetrics().lineSpacing() * 6 + 12);
    stamp_->setPlainText(QString::fromStdString(settings.school.school_stamp_extra));
    grid->addWidget(stamp_caption, row, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(stamp_, row, 1);
    // Spare height goes to the stamp box when the dialog grows; the one-line rows keep theirs.
    grid->setRowStretch(row, 1);
    ++row;

    grid->addWidget(wrapped_label(QStringLiteral("Στα θεωρητικά θα εμφανίζεται «Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ», ενώ στα "
                                                 "πρακτικά «Ο ΙΔΙΟΚΤΗΤΗΣ ΤΗΣ ΣΧΟΛΗΣ». Τα δύο πρόσωπα μπορούν να "
                                                 "είναι διαφορετικά. Κάτω από τον αντίστοιχο τίτλο εμφανίζεται το "
                                                 "πλαίσιο σφραγίδας με όλα τα μη κενά στοιχεία της σχολής."),
                                  this),
                    row++, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch(1);
    auto* save_button = new QPushButton(QStringLiteral("Αποθήκευση"), this);
    save_button->setObjectName(QStringLiteral("save"));
    auto* cancel_button = new QPushButton(QStringLiteral("Ακύρωση"), this);
    cancel_button->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a QDialog are auto-default, so Return in a line edit would click one of
    // them. With this off for all three buttons, Return there neither saves nor opens the folder
    // chooser.
    save_button->setAutoDefault(false);
    cancel_button->setAutoDefault(false);
    buttons->addWidget(save_button);
    buttons->addWidget(cancel_button);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(save_button, &QPushButton::clicked, this, &SchoolSettingsDialog::save);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts from a default SchoolFields and overwrites the members named in fields_, using
// school_field() as an assignable reference. The map's alphabetical order differs from the screen
// order, which is harmless because each key stands alone.
SchoolFields SchoolSettingsDialog::values() const {
    SchoolFields school;
    for (const auto& [key, entry] : fields_) {
        school_field(school, key) = entry->text().trimmed().toStdString();
    }
    school.school_stamp_extra = stamp_->toPlainText().trimmed().toStdString();
    return school;
}

QString SchoolSettingsDialog::projects_folder() const {
    return projects_folder_->text().trimmed();
}

void SchoolSettingsDialog::choose_projects_folder() {
    const QString folder = dialogs_.choose_folder(this, QStringLiteral("Φάκελος έργων της σχολής"));
    // An empty answer means no folder was picked, and what was typed stays.
    if (!folder.isEmpty()) {
        projects_folder_->setText(folder);
    }
}

// The checks run from cheapest to the callback, and the first failure shows its message and
// returns with the dialog still open. Whitespace alone counts as an empty name because values()
// has already trimmed it.
void SchoolSettingsDialog::save() {
    const SchoolFields school = values();
    if (school.school_name.empty()) {
        dialogs_.warning(this, QStringLiteral("Ρυθμίσεις σχολής"),
                         QStringLiteral("Η επωνυμία της σχολής δεν μπορεί να είναι κενή."));
        return;
    }
    // A folder that is not there would leave "Υποψήφιοι" empty with no hint why.
    const QString folder = projects_folder();
    // Empty is accepted because it stands for the default folder. A path that exists but is a file
    // is refused as well.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        dialogs_.warning(this, QStringLiteral("Ρυθμίσεις σχολής"),
                         QStringLiteral("Ο φάκελος έργων της σχολής «%1» δεν υπάρχει.").arg(folder));
        return;
    }
    // Without a save action there is nothing that can fail, and the dialog simply closes as
    // accepted.
    if (on_save_ && !on_save_(school)) {
        return; // the owner has said why; the values stay as typed
    }
    accept();
}

} // namespace korvel::ui
