#pragma once

// The program panel: which theory program (DEE protocol) is shown, its training category, its
// default instructor, the button that regenerates its rows and the same-instructor option.
// It only holds the choices; the main window acts on its signals.

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace korvel::ui {

class ProgramPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit ProgramPanel(QWidget* parent = nullptr);

    QComboBox* program_selector() const { return programs_; }
    QComboBox* category_selector() const { return categories_; }
    QComboBox* instructor_selector() const { return instructor_; }
    QPushButton* rebuild_button() const { return rebuild_; }
    QPushButton* schedule_button() const { return schedule_; }
    QCheckBox* same_instructor_box() const { return same_instructor_; }

    void set_categories(const QStringList& names);
    void set_instructor_list(const QStringList& names); // keeps the text shown
    void set_program_labels(const QStringList& labels, int current);

    QString category() const;
    // Shows `name` when the selector lists it, otherwise no category.
    void set_category(const QString& name);
    QString default_instructor() const;
    void set_default_instructor(const QString& name);
    bool same_instructor() const;
    void set_same_instructor(bool on);

Q_SIGNALS:
    void program_chosen(int index);
    void category_chosen();   // a choice in the category selector, even the current one
    void rebuild_requested(); // "Δημιουργία / ανανέωση γραμμών"
    void instructor_chosen(); // a choice from the instructor list
    void instructor_left();   // the instructor selector lost the keyboard focus
    // "📅 Όλο το πρόγραμμα…": dating the whole program at once
    void schedule_requested();
    void same_instructor_toggled();
    void edited(); // category, default instructor or same-instructor changed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* programs_ = nullptr;
    QComboBox* categories_ = nullptr;
    QComboBox* instructor_ = nullptr;
    QPushButton* rebuild_ = nullptr;
    QPushButton* schedule_ = nullptr;
    QCheckBox* same_instructor_ = nullptr;
};

} // namespace korvel::ui
