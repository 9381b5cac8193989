/*
 * Builds a white card of captioned line edits from one table and gives access to their texts by
 * key. The constructor fills a map from key to line edit, and reading, writing and clearing go
 * through that map. Two further values, the raw protocol and the source PDF, have no line edit and
 * live in plain members under keys of their own. A change to either kind of value ends in the same
 * edited signal, whether typed or set by code.
 */
#include "ui/candidate_panel.h"

#include "ui/app_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvel::ui {
namespace {

struct FieldCaption {
    const char* key;
    const char* caption;
};

// The order is the layout: the constructor places fields by position, four to a row, and treats
// the entry at index 14 specially. Keys also become map keys and object names, so each must be
// unique.
constexpr FieldCaption FIELDS[] = {
    {"last_name", "ΕΠΩΝΥΜΟ"},
    {"first_name", "ΟΝΟΜΑ"},
    {"father_name", "ΟΝΟΜΑ ΠΑΤΕΡΑ"},
    {"birth_date", "ΗΜ/ΝΙΑ ΓΕΝΝΗΣΗΣ"},
    {"identity_document", "ΑΡΙΘΜ. ΕΓΓΡΑΦΟΥ ΤΑΥΤΟΠΟΙΗΣΗΣ"},
    {"afm", "ΑΦΜ"},
    {"driving_licence_number", "ΑΡΙΘΜΟΣ ΑΔΕΙΑΣ ΟΔΗΓΗΣΗΣ"},
    {"driving_licence_categories", "ΥΠΑΡΧ. ΚΑΤΗΓΟΡΙΕΣ"},
    {"issue_date", "ΗΜ/ΝΙΑ ΕΚΔΟΣΗΣ"},
    {"expiry_date", "ΗΜ/ΝΙΑ ΛΗΞΗΣ"},
    {"created_at", "Ημερομηνία δημιουργίας"},
    {"protocol_number", "ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ"},
    {"requested_category", "ΚΑΤΗΓΟΡΙΑ ΔΕΕ"},
    {"theory_language", "ΓΛΩΣΣΑ ΘΕΩΡΗΤΙΚΗΣ ΕΞΕΤΑΣΗΣ"},
    {"document_code", "ΚΩΔΙΚΟΣ ΕΓΓΡΑΦΟΥ"},
};

} // namespace

const std::vector<std::string>& CandidatePanel::field_keys() {
    // Built once, on the first call, in table order. The keys "protocol_raw" and "source_pdf" are
    // not in it, though value and set_value accept them.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> result;
        for (const FieldCaption& field : FIELDS) {
            result.emplace_back(field.key);
        }
        return result;
    }();
    return keys;
}

CandidatePanel::CandidatePanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Στοιχεία υποψηφίου από το πιστοποιημένο PDF"), parent) {
    setObjectName(QStringLiteral("candidate_panel"));
    set_style_name(this, "Card");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(0);
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, 1);
    }

    int n = 0;
    for (const FieldCaption& field : FIELDS) {
        const int column = n % 4;
        // Each field takes two grid rows, the caption above its entry: for n = 6 the caption is at
        // row 2, column 2 and the entry at row 3.
        const int row = 2 * (n / 4);
        auto* caption = new QLabel(QString::fromUtf8(field.caption), this);
        set_style_name(caption, "White");
        // Must follow set_style_name, which sets a label's margins to its style's padding, here
        // zero.
        caption->setContentsMargins(0, 3, 0, 0);
        auto* entry = new QLineEdit(this);
        entry->setObjectName(QStringLiteral("field_") + QString::fromLatin1(field.key));
        fields_[field.key] = entry;
        // textChanged also fires when code changes the text, so set_value and clear_all need no
        // signal of their own for line edits.
        connect(entry, &QLineEdit::textChanged, this, &CandidatePanel::edited);
        grid->addWidget(caption, row, column);
        if (n == 14) {
            // The document code shares its two columns with the DEE and declaration buttons.
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(entry, 1);
            source_pdf_button_ = new QPushButton(QStringLiteral("Προβολή ΔΕΕ"), this);
            source_pdf_button_->setObjectName(QStringLiteral("view_source_pdf"));
            theory_button_ = new QPushButton(QStringLiteral("Δήλωση Θεωρητικών"), this);
            theory_button_->setObjectName(QStringLiteral("theory_document"));
            practice_button_ = new QPushButton(QStringLiteral("Δήλωση Πρακτικών"), this);
            practice_button_->setObjectName(QStringLiteral("practice_document"));
            for (QPushButton* button : {source_pdf_button_, theory_button_, practice_button_}) {
                button->setEnabled(false);
                line->addWidget(button);
            }
            // Index 14 falls in column 2, so the span of two reaches the last column, which no
            // later field needs.
            grid->addLayout(line, row + 1, column, 1, 2);
        } else {
            grid->addWidget(entry, row + 1, column);
        }
        // The grid has no vertical spacing; the 6 extra pixels under the entry separate it from
        // the next caption.
        grid->setRowMinimumHeight(row + 1, entry->sizeHint().height() + 6);
        grid->setAlignment(entry, Qt::AlignTop);
        ++n;
    }

    indicator_ = new QLabel(QStringLiteral("ΔΕΕ ΜΕ 2 ΚΑΤΗΓΟΡΙΕΣ: ΕΡΑΣΙΤΕΧΝΙΚΗ Β + ΜΟΤΟ"), this);
    indicator_->setObjectName(QStringLiteral("two_category_indicator"));
    set_style_name(indicator_, "Indicator");
    indicator_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    indicator_->hide();
    // The 15 fields fill rows 0 to 7, so row 8 is the first free one. While hidden, the label
    // takes no space.
    grid->addWidget(indicator_, 8, 0, 1, 4);
}

// Gives null for an unknown key, and for the two values kept outside the line edits.
QLineEdit* CandidatePanel::field(const std::string& key) const {
    const auto found = fields_.find(key);
    return found == fields_.end() ? nullptr : found->second;
}

QString CandidatePanel::value(const std::string& key) const {
    if (key == "protocol_raw") {
        return protocol_raw_;
    }
    if (key == "source_pdf") {
        return source_pdf_;
    }
    const QLineEdit* entry = field(key);
    return entry != nullptr ? entry->text() : QString();
}

void CandidatePanel::set_value(const std::string& key, const QString& text) {
    if (key == "protocol_raw" || key == "source_pdf") {
        QString& stored = key == "protocol_raw" ? protocol_raw_ : source_pdf_;
        // Signals only a real change, as QLineEdit does for its own text.
        if (stored != text) {
            stored = text;
            Q_EMIT edited();
        }
        return;
    }
    if (QLineEdit* entry = field(key)) {
        entry->setText(text);
        // Shows the beginning of a text too long for the entry; setText leaves the cursor at the
        // end.
        entry->setCursorPosition(0);
    }
}

// Each value that was not empty signals separately, so a listener can run while later values still
// hold their old text.
void CandidatePanel::clear_all() {
    for (const auto& [key, entry] : fields_) {
        entry->clear();
    }
    set_value("protocol_raw", {});
    set_value("source_pdf", {});
}

} // namespace korvel::ui
