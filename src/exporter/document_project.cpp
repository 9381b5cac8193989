#include "exporter/document_project.h"

#include "core/numbers.h"
#include "core/practice_rules.h"
#include "core/text_join.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

namespace korvel {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "8:05" or "08:05"; nothing else in the text.
std::optional<int> minutes_of_day(std::string_view text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{1,2})$"));
    const auto match = pattern.match(qt(trimmed(text)));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    return hours * 60 + minutes;
}

// Typed hours may use a decimal comma ("1,5") as well as a point.
std::optional<double> decimal_number(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    return read_decimal(text);
}

FlatPracticeLesson flat_lesson(const PracticeLesson& lesson, const PracticeProgram& program) {
    return {lesson, program.protocol_number, program.requested_category, program.training_category};
}

void narrow_student(DocumentProject& doc, const std::string& protocol_number, const std::string& requested_category,
                    const std::string& protocol_raw) {
    doc.student.protocol_number = protocol_number;
    doc.student.requested_category = requested_category;
    doc.student.protocol_raw = protocol_raw;
    doc.student.protocol_entries = {ProtocolEntry{protocol_number, requested_category, {}, false}};
    doc.protocol_entries = doc.student.protocol_entries;
}

} // namespace

std::string safe_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r') {
            c = ' ';
        }
    }
    return trimmed(out);
}

std::string safe_value_text(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::boolean:
        return value.get<bool>() ? "True" : "";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return value.get<long long>() == 0 ? std::string() : value.dump();
    case Json::value_t::number_float:
        return value.get<double>() == 0.0 ? std::string() : value.dump();
    case Json::value_t::string:
        return safe_text(std::string_view(value.get_ref<const std::string&>()));
    default:
        return value.empty() ? std::string() : safe_text(std::string_view(value.dump()));
    }
}

std::array<std::string, 7> lesson_row_values(const TheoryLesson& lesson) {
    return {safe_text(lesson.date),       safe_text(lesson.instructor), safe_text(lesson.kind),
            safe_text(lesson.hours),      safe_text(lesson.start),      safe_text(lesson.end),
            safe_text(lesson.description)};
}

std::array<std::string, 7> practice_row_values(const PracticeLesson& lesson) {
    return {safe_text(lesson.date),
            safe_text(lesson.vehicle),
            safe_text(lesson.category),
            safe_text(lesson.instructor),
            format_hours(practice_hours_value(lesson)),
            safe_text(lesson.start),
            safe_text(lesson.end)};
}

// --- Narrowing ----------------------------------------------------------------------------------

std::vector<TheoryProgram> theory_programs(const Project& project) {
    if (!project.theory_programs.empty()) {
        return project.theory_programs;
    }
    return {TheoryProgram::make(project.student.protocol_number, project.student.requested_category,
                                project.student.protocol_raw, project.training_category, project.default_instructor,
                                true, project.lessons)};
}

std::string normalise_practice_category(std::string_view category) {
    const QString upper = qt(safe_text(category)).toUpper();
    QString text = upper;
    text.replace(QChar(u'A'), QChar(u'Α')).replace(QChar(u'B'), QChar(u'Β'));
    text = text.simplified();
    if (text.contains(QStringLiteral("ΜΟΤΟ")) || text.contains(QStringLiteral("MOTO")) ||
        text == QStringLiteral("Α1") || text == QStringLiteral("Α2") || text == QStringLiteral("ΑΜ") ||
        text == QStringLiteral("Α")) {
        return "ΜΟΤΟ";
    }
    if ((text.contains(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ")) && text.contains(QChar(u'Β'))) || text == QStringLiteral("ΒΕ") ||
        text == QStringLiteral("Β")) {
        return "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    }
    if (upper.contains(QChar(u'C'))) {
        return "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C";
    }
    if (upper.contains(QChar(u'D'))) {
        return "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D";
    }
    return text.toStdString();
}

std::vector<PracticeProgram> practice_programs(const Project& project) {
    if (!project.practice_programs.empty()) {
        // The flat list repeats these programs' own lessons (it is written beside them for
        // older readers), so it is not distributed again here.
        return project.practice_programs;
    }
    std::vector<PracticeProgram> programs;
    for (const TheoryProgram& theory : theory_programs(project)) {
        PracticeProgram program;
        program.protocol_number = theory.protocol_number;
        program.requested_category = theory.requested_category;
        program.protocol_raw = theory.protocol_raw;
        program.training_category = theory.training_category;
        programs.push_back(std::move(program));
    }
    // The first program of each protocol and of each category: a lesson goes to the earlier of
    // the two it matches, found without walking the programs for every lesson.
    std::unordered_map<std::string, std::size_t> first_of_protocol;
    std::unordered_map<std::string, std::size_t> first_of_category;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string& category = safe_text(programs[i].training_category).empty() ? programs[i].requested_category
                                                                                       : programs[i].training_category;
        first_of_protocol.try_emplace(safe_text(programs[i].protocol_number), i);
        first_of_category.try_emplace(normalise_practice_category(category), i);
    }
    std::unordered_map<std::string, std::string> normalised; // lessons repeat a few category texts
    for (const FlatPracticeLesson& flat : project.practice_lessons) {
        const std::string protocol = safe_text(flat.protocol_number);
        const auto [known, added] = normalised.try_emplace(flat.lesson.category);
        if (added) {
            known->second = normalise_practice_category(flat.lesson.category);
        }
        const std::string& category = known->second;
        std::size_t target = programs.size();
        if (const auto found = first_of_protocol.find(protocol);
            !protocol.empty() && found != first_of_protocol.end()) {
            target = found->second;
        }
        if (const auto found = first_of_category.find(category);
            !category.empty() && found != first_of_category.end()) {
            target = std::min(target, found->second);
        }
        programs[target == programs.size() ? 0 : target].lessons.push_back(flat.lesson);
    }
    return programs;
}

namespace {

// A document keeps the school, the candidate and the project's single-valued fields; of the
// other kind's lists it holds only what its own declaration reads: a theory document no
// practice data, a practice document the theory programs its rows are checked against (its
// protocol's and its rows' category families') and the project's `lessons`. The registry stays
// with the project. So every document is as large as its own program, and all documents of a
// project together as large as the project: copying the whole project into each made every
// command quadratic in the number of programs.
//
// The frame is what every document takes from the project as it stands; the lists are left to
// each variant, so narrowing all programs of a project costs one copy of the project.
DocumentProject document_frame(const Project& project) {
    DocumentProject frame;
    frame.version = project.version;
    frame.school = project.school;
    frame.training_category = project.training_category;
    frame.default_instructor = project.default_instructor;
    frame.student = project.student;
    frame.student.protocol_entries.clear();
    return frame;
}

DocumentProject narrowed_theory(const DocumentProject& frame, const TheoryProgram& program) {
    DocumentProject doc(frame);
    narrow_student(doc, program.protocol_number, program.requested_category, program.protocol_raw);
    doc.training_category = program.training_category;
    doc.default_instructor = program.default_instructor;
    doc.lessons = program.lessons;
    doc.theory_programs = {program};
    return doc;
}

// The theory programs a practice document's rows are checked against. The practice check looks
// a row's theory end up by its protocol and, only when no program of that protocol has one, by
// its category family, whose end is the latest of the family's programs. So a document needs the
// programs of its protocol, and, when none of them has an end, for each family of its rows the
// one program that ends the family last: the check then finds exactly what it finds in the whole
// project, and a document stays as large as its own program even when every program shares one
// family.
class TheoryProgramIndex {
public:
    explicit TheoryProgramIndex(const std::vector<TheoryProgram>& programs) : programs_(programs) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const std::optional<TheoryEnd> end = last_end(programs[i]);
            if (const std::string protocol = trimmed(programs[i].protocol_number); !protocol.empty()) {
                Protocol& entry = by_protocol_[protocol];
                entry.programs.push_back(i);
                entry.has_end = entry.has_end || end.has_value();
            }
            if (std::string family = family_of(programs[i].training_category); !family.empty() && end) {
                const auto [it, added] = latest_of_family_.try_emplace(std::move(family), i, *end);
                if (!added && *end > it->second.second) {
                    it->second = {i, *end};
                }
            }
        }
    }

    std::vector<TheoryProgram> compared_with(const PracticeProgram& program) {
        std::set<std::size_t> chosen;
        const auto found = by_protocol_.find(trimmed(program.protocol_number));
        if (found != by_protocol_.end()) {
            chosen.insert(found->second.programs.begin(), found->second.programs.end());
        }
        if (found == by_protocol_.end() || !found->second.has_end) {
            std::set<std::string> families;
            for (const PracticeLesson& lesson : program.lessons) {
                if (std::string family = family_of(lesson.category); !family.empty()) {
                    families.insert(std::move(family));
                }
            }
            for (const std::string& family : families) {
                if (const auto latest = latest_of_family_.find(family); latest != latest_of_family_.end()) {
                    chosen.insert(latest->second.first);
                }
            }
        }
        std::vector<TheoryProgram> out;
        for (const std::size_t i : chosen) {
            out.push_back(programs_[i]);
        }
        return out;
    }

private:
    struct Protocol {
        std::vector<std::size_t> programs;
        bool has_end = false;
    };

    // As the practice check reads a program: its latest dated lesson end.
    static std::optional<TheoryEnd> last_end(const TheoryProgram& program) {
        std::optional<TheoryEnd> last;
        for (const TheoryLesson& lesson : program.lessons) {
            const auto date = parse_schedule_date(lesson.date);
            const auto end = date ? parse_schedule_time(lesson.end) : std::nullopt;
            if (end && (!last || TheoryEnd{*date, *end} > *last)) {
                last = TheoryEnd{*date, *end};
            }
        }
        return last;
    }

    // Rows mostly share a handful of category texts: each is normalised once.
    std::string family_of(const std::string& category) {
        const auto [it, inserted] = families_.try_emplace(category);
        if (inserted) {
            it->second = normalize_category(category);
        }
        return it->second;
    }

    const std::vector<TheoryProgram>& programs_;
    std::unordered_map<std::string, Protocol> by_protocol_;
    std::unordered_map<std::string, std::pair<std::size_t, TheoryEnd>> latest_of_family_;
    std::unordered_map<std::string, std::string> families_;
};

DocumentProject narrowed_practice(const DocumentProject& frame, const PracticeProgram& program,
                                  std::vector<TheoryProgram> compared_theory,
                                  const std::vector<TheoryLesson>& lessons) {
    DocumentProject doc(frame);
    narrow_student(doc, program.protocol_number, program.requested_category, program.protocol_raw);
    doc.training_category = program.training_category;
    doc.lessons = lessons;
    doc.theory_programs = std::move(compared_theory);
    doc.practice_lessons.reserve(program.lessons.size());
    for (const PracticeLesson& lesson : program.lessons) {
        doc.practice_lessons.push_back(flat_lesson(lesson, program));
    }
    doc.practice_programs = {program};
    return doc;
}

} // namespace

DocumentProject project_for_theory_program(const Project& project, const TheoryProgram& program) {
    return narrowed_theory(document_frame(project), program);
}

DocumentProject project_for_practice_program(const Project& project, const PracticeProgram& program) {
    TheoryProgramIndex index(project.theory_programs);
    return narrowed_practice(document_frame(project), program, index.compared_with(program), project.lessons);
}

std::vector<DocumentProject> theory_document_projects(const Project& project) {
    const DocumentProject frame = document_frame(project);
    std::vector<DocumentProject> out;
    for (const TheoryProgram& program : theory_programs(project)) {
        out.push_back(narrowed_theory(frame, program));
    }
    return out;
}

std::vector<DocumentProject> practice_document_projects(const Project& project) {
    const DocumentProject frame = document_frame(project);
    TheoryProgramIndex index(project.theory_programs);
    std::vector<DocumentProject> out;
    for (const PracticeProgram& program : practice_programs(project)) {
        out.push_back(narrowed_practice(frame, program, index.compared_with(program), project.lessons));
    }
    return out;
}

// --- Shared pieces ------------------------------------------------------------------------------

std::vector<DocumentProtocolEntry> protocol_entries(const Project& project) {
    const auto collect = [](const auto& records) {
        std::vector<DocumentProtocolEntry> out;
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto& record : records) {
            DocumentProtocolEntry entry{safe_text(record.protocol_number), safe_text(record.requested_category)};
            if (entry.protocol_number.empty() && entry.requested_category.empty()) {
                continue;
            }
            if (seen.emplace(entry.protocol_number, entry.requested_category).second) {
                out.push_back(std::move(entry));
            }
        }
        return out;
    };
    if (auto entries = collect(project.student.protocol_entries); !entries.empty()) {
        return entries;
    }
    if (auto entries = collect(project.protocol_entries); !entries.empty()) {
        return entries;
    }
    if (auto entries = collect(project.theory_programs); !entries.empty()) {
        return entries;
    }
    return collect(std::vector<Student>{project.student});
}

std::string protocol_summary(const Project& project) {
    std::vector<std::string> parts;
    for (const DocumentProtocolEntry& entry : protocol_entries(project)) {
        parts.push_back(join_non_empty({entry.protocol_number, entry.requested_category}, " - "));
    }
    return join_non_empty(parts, " | ");
}

int total_teaching_hours(const Project& project) {
    int hours = 0;
    for (const TheoryLesson& lesson : project.lessons) {
        if (!safe_text(lesson.date).empty()) {
            ++hours;
        }
    }
    return hours;
}

std::vector<std::string> stamp_lines(const Project& project) {
    const SchoolFields& school = project.school;
    const auto labelled = [](std::string_view label, const std::string& value) {
        const std::string text = safe_text(value);
        return text.empty() ? std::string() : std::string(label) + text;
    };
    std::vector<std::string> lines = {
        safe_text(school.school_name),
        safe_text(school.school_address),
        join_non_empty({labelled("ΤΗΛ: ", school.school_phone), labelled("EMAIL: ", school.school_email)}, " | "),
        join_non_empty({labelled("ΑΦΜ: ", school.school_afm), labelled("ΔΟΥ: ", school.school_doy)}, " | "),
        labelled("ΑΡ. ΑΔΕΙΩΝ: ", school.school_licences),
    };
    const QStringList extra = qt(school.school_stamp_extra).split(QChar(u'\n'));
    for (const QString& line : extra) {
        lines.push_back(safe_text(line.toStdString()));
    }
    std::erase_if(lines, [](const std::string& line) { return line.empty(); });
    return lines;
}

SignatureDetails signature_details(const Project& project, std::string_view document_type) {
    if (document_type == PRACTICE_DOCUMENT) {
        return {"Ο ΙΔΙΟΚΤΗΤΗΣ ΤΗΣ ΣΧΟΛΗΣ", safe_text(project.school.school_owner)};
    }
    return {"Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ", safe_text(project.school.study_director)};
}

double practice_hours_value(const PracticeLesson& lesson) {
    if (const auto typed = decimal_number(lesson.teaching_hours)) {
        return *typed;
    }
    const auto start = minutes_of_day(lesson.start);
    const auto end = minutes_of_day(lesson.end);
    if (!start || !end || *end <= *start) {
        return 0;
    }
    // A teaching hour lasts 45 minutes.
    return (*end - *start) / 45.0;
}

std::string format_hours(double hours) {
    const double whole = std::round(hours);
    if (std::fabs(hours - whole) < 0.0001) {
        return fixed_decimals(whole, 0);
    }
    std::string text = fixed_decimals(hours, 2);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

PracticeSummary practice_summary(const Project& project) {
    PracticeSummary summary;
    for (const FlatPracticeLesson& flat : project.practice_lessons) {
        const std::string date = trimmed(flat.lesson.date);
        if (date.empty()) {
            continue;
        }
        const double hours = practice_hours_value(flat.lesson);
        std::string category = trimmed(flat.lesson.category);
        if (category.empty()) {
            category = "Χωρίς κατηγορία";
        }
        summary.total += hours;
        summary.by_day[date] += hours;
        summary.by_category[category] += hours;
    }
    return summary;
}

} // namespace korvel
