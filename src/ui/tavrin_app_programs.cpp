// The theory programs: installing and showing them, switching between them, generating the
// rows of the one shown and the instructor options of the program panel.
#include "ui/candidate_panel.h"
#include "ui/lesson_table.h"
#include "ui/program_panel.h"
#include "ui/tavrin_app.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace korvel::ui {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Protocol number and requested category are joined with " - ", leaving out whichever is empty;
// with neither, the training category stands in, then a fixed text. The index counts from 0 and
// the label from 1, so index 0 with "12" and "B" reads "Πρόγραμμα 1: 12 - B".
QString TavrinApp::program_label(const TheoryProgram& program, int index) const {
    QStringList parts;
    for (const std::string& part : {program.protocol_number, program.requested_category}) {
        if (!part.empty()) {
            parts << q(part);
        }
    }
    QString details = parts.join(QStringLiteral(" - "));
    if (details.isEmpty()) {
        details = q(program.training_category);
    }
    if (details.isEmpty()) {
        details = QStringLiteral("Χωρίς πρωτόκολλο");
    }
    return QStringLiteral("Πρόγραμμα %1: %2").arg(index + 1).arg(details);
}

// The labels come from programs_ and not from the fields, so an edit on screen shows here once
// write_back_current_program() has stored it.
void TavrinApp::refresh_program_selector() {
    QStringList labels;
    for (int i = 0; i < program_count(); ++i) {
        labels << program_label(programs_[i], i);
    }
    program_panel_->set_program_labels(labels, current_index_);
}

void TavrinApp::set_theory_programs(std::vector<TheoryProgram> programs, int index) {
    programs_ = std::move(programs);
    if (programs_.empty()) {
        programs_.push_back(TheoryProgram::make());
    }
    // With -1 write_back_current_program() does nothing, so fields still showing the old list
    // cannot be stored into the new one.
    current_index_ = -1;
    load_theory_program(index);
    update_multi_category_indicator();
}

// Shows a program without storing the one shown before; a caller that wants to keep those edits
// writes them back first, as on_program_selected() does. An index out of range is clamped: with
// three programs, 7 becomes 2 and -1 becomes 0.
void TavrinApp::load_theory_program(int index) {
    // std::clamp needs a lower bound no greater than the upper one, and an empty list would make
    // the upper one -1.
    if (programs_.empty()) {
        programs_.push_back(TheoryProgram::make());
    }
    index = std::clamp(index, 0, program_count() - 1);
    current_index_ = index;
    // While this is set on_program_selected() returns at once, so a selection change caused by
    // refilling the selector cannot write half-loaded fields back.
    suppress_program_switch_ = true;
    TheoryProgram& program = programs_[index];
    candidate_->set_value("protocol_number", q(program.protocol_number));
    candidate_->set_value("requested_category", q(program.requested_category));
    candidate_->set_value("protocol_raw", q(program.protocol_raw));
    program.training_category = catalogue_.match_training_category(program.training_category);
    // The protocols of one DEE are one candidate's: a program without an instructor of its own
    // starts with the first program's, and so do its rows that have none.
    bool inherited = false;
    // A name of blanks counts as none. Earlier programs are tried from the start: for index 2,
    // program 0 and then program 1. The name found is stored in the program, so it stays after a
    // switch.
    if (index > 0 && trimmed(program.default_instructor).empty()) {
        for (int other = 0; other < index && !inherited; ++other) {
            if (const std::string name = trimmed(programs_[other].default_instructor); !name.empty()) {
                program.default_instructor = name;
                inherited = true;
            }
        }
    }
    // The panel is set before the rows are built, because rebuild_lessons() and
    // fill_all_instructors() read category and instructor from the panel, not from the program.
    program_panel_->set_category(q(program.training_category));
    program_panel_->set_default_instructor(q(program.default_instructor));
    program_panel_->set_same_instructor(program.same_instructor);
    refresh_program_selector();
    if (!program.training_category.empty()) {
        rebuild_lessons(program.lessons);
        if (inherited) {
            fill_all_instructors(true);
        }
    } else {
        lesson_table_->draw_empty_table();
    }
    suppress_program_switch_ = false;
}

void TavrinApp::on_program_selected(int index) {
    if (suppress_program_switch_ || index < 0 || index >= program_count() || index == current_index_) {
        return;
    }
    // Has to precede the load, which moves current_index_ and overwrites the fields the edits are
    // read from.
    write_back_current_program();
    load_theory_program(index);
    // rebuild_lessons() asks for this too, but it is not called for a program without a category.
    QTimer::singleShot(0, this, &TavrinApp::place_divider);
    set_status(QStringLiteral("Επεξεργασία %1.").arg(program_label(programs_[index], index)));
}

void TavrinApp::rebuild_lessons(const std::optional<std::vector<TheoryLesson>>& saved_lessons) {
    // A table of another length wants the divider elsewhere, once the window is idle.
    QTimer::singleShot(0, this, &TavrinApp::place_divider);
    const std::string category = program_panel_->category().toStdString();
    if (category.empty() || !catalogue_.contains(category)) {
        lesson_table_->draw_empty_table();
        return;
    }
    const std::vector<LessonRow> rows =
        generate_lesson_rows(catalogue_, category, saved_lessons.value_or(std::vector<TheoryLesson>{}),
                             program_panel_->default_instructor().trimmed().toStdString());
    lesson_table_->build(rows, catalogue_.kind_choices(category), category, instructor_list());
}

QString TavrinApp::default_instructor() const {
    return program_panel_->default_instructor();
}

bool TavrinApp::has_b_and_moto_protocols() const {
    // The qualifier is needed: the bare name would find this member, which takes no arguments.
    return korvel::has_b_and_moto_protocols(programs_);
}

void TavrinApp::update_multi_category_indicator() {
    candidate_->indicator()->setVisible(has_b_and_moto_protocols());
}

// With the same-instructor option off or a blank default, the rows stay as they are; clearing the
// default therefore wipes no names.
void TavrinApp::fill_all_instructors(bool only_empty) {
    const QString instructor = program_panel_->default_instructor().trimmed();
    if (!program_panel_->same_instructor() || instructor.isEmpty()) {
        return;
    }
    lesson_table_->fill_instructors(instructor, only_empty);
}

void TavrinApp::apply_theory_instructor_mode() {
    // Switching the option on without a default takes the first name found in the rows: with "",
    // "A", "B" the default becomes "A", and the fill below then puts "A" in place of "B".
    if (program_panel_->same_instructor() && program_panel_->default_instructor().trimmed().isEmpty()) {
        for (int row = 0; row < lesson_table_->row_count(); ++row) {
            if (const QString name = lesson_table_->instructor(row); !name.isEmpty()) {
                program_panel_->set_default_instructor(name);
                break;
            }
        }
    }
    fill_all_instructors(false);
    schedule_generated_document_update();
}

void TavrinApp::on_theory_instructor_changed(int row) {
    const QString name = lesson_table_->instructor(row);
    // A cleared row is left alone, so emptying one cell does not empty the others or the default.
    if (!program_panel_->same_instructor() || name.isEmpty()) {
        return;
    }
    program_panel_->set_default_instructor(name);
    fill_all_instructors(false);
}

} // namespace korvel::ui
