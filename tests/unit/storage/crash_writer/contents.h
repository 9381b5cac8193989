#pragma once

// The two versions of the settings and of a project that the crash writer writes in turn. Big
// enough that a write takes a while, so that kills land in the middle of writes too.

#include "core/records.h"

#include <string>

namespace crash_test {

inline korvel::Settings settings_version(int version) {
    korvel::Settings settings;
    settings.school.school_name = "Σχολή Οδηγών έκδοση " + std::to_string(version);
    for (int i = 0; i < 400; ++i) {
        settings.instructors.push_back("Εκπαιδευτής " + std::to_string(i) + " της έκδοσης " + std::to_string(version));
    }
    settings.extra["unknown_member"] = version;
    return settings;
}

inline korvel::Project project_version(int version) {
    korvel::Project project;
    project.student.last_name = "Παπαδόπουλος " + std::to_string(version);
    korvel::TheoryProgram program = korvel::TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    for (int i = 0; i < 600; ++i) {
        korvel::TheoryLesson lesson;
        lesson.date = "10/05/2025";
        lesson.description = "Ενότητα " + std::to_string(i) + " της έκδοσης " + std::to_string(version);
        lesson.lesson_id = i;
        program.lessons.push_back(lesson);
    }
    project.theory_programs = {program};
    return project;
}

} // namespace crash_test
