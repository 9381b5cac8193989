#pragma once

// The bench folder of a large school: projects of realistic size (the sample project's theory
// program, 20 practice lessons, a theory declaration in the registry) spread over year and month
// folders. A folder of 5,000 candidates holds years of a school's work: the candidates begin on
// weekdays over eight years and sit the theory class of the week they begin in; their practice
// lessons fill the day plan of the instructors, each in a car of their own, hour by hour; one
// lesson in two hundred takes another instructor's car, the few double bookings a real school
// has.

#include <QString>

namespace korvel::bench {

inline constexpr int MAX_INSTRUCTORS = 10;

struct SchoolFolder {
    int projects = 5000;
    int instructors = 6; // at most MAX_INSTRUCTORS
};

// The instructor of the practice lessons as the projects name them (0 to MAX_INSTRUCTORS - 1).
const char* bench_instructor(int index);

// Writes the projects under `folder`; prints a line and returns 0, or the reason and 1.
int generate_school_folder(const QString& folder, const SchoolFolder& school);

} // namespace korvel::bench
