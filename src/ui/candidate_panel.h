#pragma once

// The candidate's particulars from the certified DEE: fifteen captioned entries, four to a row,
// with the "Προβολή ΔΕΕ" and declaration buttons beside the document code and the red
// two-category indicator below. It keeps the two values that have no field (the raw protocol
// lines and the kept copy of the PDF) beside the entries.

#include <QGroupBox>

#include <map>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel::ui {

class CandidatePanel : public QGroupBox {
    Q_OBJECT
public:
    explicit CandidatePanel(QWidget* parent = nullptr);

    // The candidate keys with a visible field, in grid order.
    static const std::vector<std::string>& field_keys();

    // Text of a candidate key: a visible field, `protocol_raw` or `source_pdf` (not trimmed).
    QString value(const std::string& key) const;
    void set_value(const std::string& key, const QString& text);
    void clear_all();

    QLineEdit* field(const std::string& key) const;
    QPushButton* source_pdf_button() const { return source_pdf_button_; }
    QPushButton* theory_document_button() const { return theory_button_; }
    QPushButton* practice_document_button() const { return practice_button_; }
    QLabel* indicator() const { return indicator_; }

Q_SIGNALS:
    // Any write to a candidate value (typed or set), for the declaration buttons' refresh.
    void edited();

private:
    std::map<std::string, QLineEdit*> fields_;
    QString protocol_raw_;
    QString source_pdf_;
    QPushButton* source_pdf_button_ = nullptr;
    QPushButton* theory_button_ = nullptr;
    QPushButton* practice_button_ = nullptr;
    QLabel* indicator_ = nullptr;
};

} // namespace korvel::ui
