#pragma once

// The main window's two rows of buttons, from which every job of the lesson book starts. The
// window connects the buttons to its actions; the help and focus toggles change their text as
// the window's view changes.

#include <QFrame>

class QPushButton;

namespace korvel::ui {

class MainToolbar : public QFrame {
    Q_OBJECT
public:
    explicit MainToolbar(QWidget* parent = nullptr);

    QPushButton* open_pdf = nullptr;
    QPushButton* new_project = nullptr;
    QPushButton* save_project = nullptr;
    QPushButton* open_project = nullptr;
    QPushButton* export_excel = nullptr;
    QPushButton* theory_declarations = nullptr;
    QPushButton* practice_lessons = nullptr;
    QPushButton* candidates = nullptr;
    QPushButton* kyvra_basic = nullptr;
    QPushButton* kyvra_pro = nullptr;
    QPushButton* help_toggle = nullptr;
    QPushButton* focus_toggle = nullptr;
    QPushButton* instructors = nullptr;
    QPushButton* school_settings = nullptr;
    QPushButton* user_guide = nullptr; // "Βοήθεια": the user guide, as F1
};

} // namespace korvel::ui
