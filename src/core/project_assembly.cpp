/*
 * Builds a fresh project record from the window's state and derives the texts and file names shown
 * for it. The assembly collects protocol entries from the theory programs first, then joins them
 * into the student's fields, copies the first program's values to the top level, and finally sends
 * the record through JSON and back. The two file-name functions share one replacement of unsafe
 * characters but differ in what they strip and fall back to.
 */
#include "core/project_assembly.h"

#include "core/text_join.h"

#include <QRegularExpression>
#include <QString>

namespace korvel {

namespace {

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Every run of characters that a file name should not carry becomes one "_". Accented Greek
// letters stay: the name is offered to the user, who reads Greek.
QString replace_unsafe_runs(const QString& text) {
    // An "_" already in the text is allowed and therefore splits a run: "a _ b" becomes "a___b",
    // while "a / b" becomes "a_b".
    static const QRegularExpression unsafe(QStringLiteral("[^0-9A-Za-z\\x{0391}-\\x{03A9}\\x{03B1}-\\x{03C9}"
                                                          "\\x{0386}-\\x{03CE}_\\-]+"));
    return QString(text).replace(unsafe, QStringLiteral("_"));
}

} // namespace

Project assemble_project(const WindowState& state) {
    Project project;
    project.theory_programs = state.theory_programs;

    Student student = Student::from_json(state.candidate.to_json()); // every text trimmed
    for (const TheoryProgram& program : state.theory_programs) {
        // A program with neither text gives no entry, so entry positions need not match program
        // positions.
        if (!program.protocol_number.empty() || !program.requested_category.empty()) {
            project.protocol_entries.push_back(program.protocol_entry());
        }
    }
    std::vector<std::string> numbers;
    std::vector<std::string> categories;
    std::vector<std::string> raws;
    for (const ProtocolEntry& entry : project.protocol_entries) {
        numbers.push_back(entry.protocol_number);
        categories.push_back(entry.requested_category);
        raws.push_back(entry.protocol_raw);
    }
    student.protocol_entries = project.protocol_entries;
    // Each join drops its own empty texts, so the parts need not line up between fields: entries
    // with number 12 alone and category B alone give "12" and "B". The pairing survives in
    // `protocol_entries`.
    student.protocol_number = join_non_empty(numbers, " | ");
    student.requested_category = join_non_empty(categories, " / ");
    student.protocol_raw = join_non_empty(raws, "\n");
    project.student = std::move(student);

    project.practice_programs = state.practice_programs;
    project.practice_lessons = state.practice_lessons;

    // A newly made program supplies the top-level values when there is none, because front() on an
    // empty vector is undefined.
    const TheoryProgram first = state.theory_programs.empty() ? TheoryProgram::make() : state.theory_programs.front();
    project.training_category = first.training_category;
    project.default_instructor = first.default_instructor;
    project.lessons = first.lessons;

    project.school = state.settings.school;
    // The flag tells an absent owner from an empty one: an owner stored as empty text stays empty.
    if (!state.settings.has_school_owner) {
        project.school.school_owner = state.settings.school.study_director;
    }
    project.generated_documents = state.generated_documents.is_object() ? state.generated_documents : Json::object();
    project.version = 10;
    // The record as a reader of its file would build it (every text trimmed, the school's
    // included), so that a fingerprint taken now equals one taken after saving and reopening.
    return Project::from_json(project.to_json());
}

// Programs with 12 and B, then no number and C, give "12 - B | C".
std::string protocol_summary(const std::vector<TheoryProgram>& programs) {
    std::vector<std::string> texts;
    for (const TheoryProgram& program : programs) {
        texts.push_back(join_non_empty({trimmed(program.protocol_number), trimmed(program.requested_category)}, " - "));
    }
    return join_non_empty(texts, " | ");
}

// Stripping comes after the replacement, so that underscores it made at the ends go too:
// "(12/345)" becomes "_12_345_", then "12_345". The fallback is returned as given.
std::string safe_filename_part(std::string_view text, std::string_view fallback) {
    QString part = replace_unsafe_runs(qstring(text).trimmed());
    qsizetype begin = 0;
    qsizetype end = part.size();
    const auto strippable = [](QChar c) { return c == u'_' || c == u'.' || c == u'-'; };
    while (begin < end && strippable(part[begin])) {
        ++begin;
    }
    while (end > begin && strippable(part[end - 1])) {
        --end;
    }
    part = part.mid(begin, end - begin);
    return part.isEmpty() ? std::string(fallback) : part.toStdString();
}

// Last name "Παππα", requested categories B and C and extension "pdf" give "Παππα_B_C.pdf"; the
// extension is passed without its dot. A surname of symbols alone becomes "_", which is not empty
// and so keeps the default out.
std::string suggested_filename(std::string_view last_name, const std::vector<TheoryProgram>& programs,
                               std::string_view extension) {
    QString surname = replace_unsafe_runs(qstring(last_name).trimmed());
    if (surname.isEmpty()) {
        surname = QStringLiteral("Υποψηφιος");
    }
    std::vector<std::string> categories;
    for (const TheoryProgram& program : programs) {
        const std::string requested = trimmed(program.requested_category);
        categories.push_back(requested.empty() ? trimmed(program.training_category) : requested);
    }
    std::string joined = join_non_empty(categories, "_");
    if (joined.empty()) {
        joined = "Προγραμμα";
    }
    const QString category = replace_unsafe_runs(QString::fromStdString(joined));
    return QString(surname + u'_' + category + u'.' + qstring(extension)).toStdString();
}

} // namespace korvel
