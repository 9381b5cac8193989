/*
 * Reads the catalogue of training categories from a JSON file and turns a category into the rows
 * of a theory programme. load() takes the first catalogue found in the search folders, from_json()
 * checks its outer shape, and entries() splits a category's list into teaching days.
 * generate_lesson_rows() builds on those entries, lays saved lessons over them by position and
 * then renumbers the kinds by date, which must come last because it needs the saved dates. Lookups
 * by name are exact; match_training_category() turns loosely typed text into the catalogue's own
 * spelling first.
 */
#include "core/catalogue.h"

#include "core/date_time.h"
#include "core/json_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace korvel {

namespace {

// The message in load() spells this name out by itself, so a new name has to be changed there too.
const char* const CATALOGUE_FILE_NAME = "categories.json";

// Capitals and blanks are evened out, accents are not: " μοτο " becomes "ΜΟΤΟ", while "μοτό" keeps
// its accent and does not match it.
QString fold_category_name(const QString& text) {
    return text.toUpper().simplified();
}

// The lesson's value is kept as the JSON has it, whatever its type, and stays at its default when
// the key is absent. The day is not in the record: entries() works it out from the neighbours.
CatalogueEntry entry_from(const Json& record) {
    CatalogueEntry entry;
    if (json_has(record, "lesson")) {
        entry.lesson = record.find("lesson").value();
    }
    entry.kok = json_text(record, "kok");
    entry.hours = json_text(record, "hours");
    entry.desc = json_text(record, "desc");
    return entry;
}

} // namespace

// --- CategoryCatalogue ----------------------------------------------------------------------

CategoryCatalogue CategoryCatalogue::from_json(const Json& catalogue) {
    // Only the outer shape is checked: a record whose values are all lists. What the lists hold is
    // left to entries(), which passes over items it cannot use. A bad category throws before
    // anything is returned, so no half-filled catalogue gets out.
    if (!catalogue.is_object()) {
        throw CatalogueError("Ο κατάλογος ειδών εκπαίδευσης δεν έχει τη σωστή μορφή: "
                             "πρέπει να είναι εγγραφή JSON με ένα είδος εκπαίδευσης ανά κλειδί.");
    }
    CategoryCatalogue result;
    for (const auto& [name, entries] : catalogue.items()) {
        if (!entries.is_array()) {
            throw CatalogueError("Ο κατάλογος ειδών εκπαίδευσης δεν έχει τη σωστή μορφή: το είδος «" + name +
                                 "» δεν έχει λίστα μαθημάτων.");
        }
        result.names_.push_back(name);
    }
    result.categories_ = catalogue;
    return result;
}

CategoryCatalogue CategoryCatalogue::load_file(const QString& path) {
    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    const JsonFileRead read = read_json_file(path);
    switch (read.problem) {
    case JsonFileRead::NONE:
        break;
    case JsonFileRead::UNREADABLE:
        throw CatalogueError("Δεν ήταν δυνατή η ανάγνωση του καταλόγου ειδών εκπαίδευσης " + shown + ": " +
                             read.detail.toStdString());
    case JsonFileRead::NOT_A_FILE:
    case JsonFileRead::TOO_LARGE:
        throw CatalogueError("Ο κατάλογος ειδών εκπαίδευσης " + shown + " δεν είναι κανονικό αρχείο έως 64 MB.");
    case JsonFileRead::BYTE_ORDER_MARK:
    case JsonFileRead::NOT_UTF8:
    case JsonFileRead::NOT_JSON:
    case JsonFileRead::TOO_DEEP:
        throw CatalogueError("Ο κατάλογος ειδών εκπαίδευσης " + shown + " δεν είναι έγκυρο αρχείο JSON σε UTF-8.");
    }
    // from_json() knows nothing of files, so its error is caught and thrown again with the path
    // added for the user.
    try {
        return from_json(read.value);
    } catch (const CatalogueError& error) {
        throw CatalogueError(std::string(error.what()) + " (" + shown + ")");
    }
}

CategoryCatalogue CategoryCatalogue::load(const QString& compiled_in_data_dir) {
    // The first file found decides: if it turns out to be damaged, load_file() throws and the
    // later folders are not tried. The folders are listed again below only to tell the user where
    // the search went.
    const QString path = find_catalogue_file(compiled_in_data_dir);
    if (path.isEmpty()) {
        QStringList shown;
        for (const QString& dir : catalogue_search_dirs(compiled_in_data_dir)) {
            shown << QDir::toNativeSeparators(dir);
        }
        throw CatalogueError("Δεν βρέθηκε ο κατάλογος ειδών εκπαίδευσης (categories.json). Αναζητήθηκε στους "
                             "φακέλους: " +
                             shown.join(QStringLiteral(", ")).toStdString() + ".");
    }
    return load_file(path);
}

bool CategoryCatalogue::contains(std::string_view name) const {
    // Compared byte for byte, capitals and blanks included; typed text should go through
    // match_training_category() first.
    return std::find(names_.begin(), names_.end(), name) != names_.end();
}

std::vector<CatalogueEntry> CategoryCatalogue::entries(std::string_view name) const {
    std::vector<CatalogueEntry> out;
    if (!contains(name)) {
        return out;
    }
    // A new day begins at a "line" marker, when the day is full, or when the kind changes. If a
    // day holds at least two entries, the list K1, K1, "line", K1, K2 gets the days 1, 1, 2, 3.
    int day = 1;
    int in_day = 0;      // entries of `day` so far
    bool marker = false; // a "line" marker since the last entry
    for (const Json& item : categories_.find(name).value()) {
        if (item.is_string() && item.get_ref<const std::string&>() == "line") {
            marker = true;
            continue;
        }
        // Other strings, numbers and nested lists are passed over without ending the day or using
        // up a place in it.
        if (!item.is_object()) {
            continue;
        }
        CatalogueEntry entry = entry_from(item);
        // The in_day test comes first for two reasons: a marker at the head of the list opens no
        // empty day, and out.back() is never read while `out` is empty. Several markers in a row
        // count as one, as they only set the flag again.
        if (in_day > 0 && (marker || in_day == MAX_HOURS_PER_DAY || entry.kok != out.back().kok)) {
            ++day;
            in_day = 0;
        }
        marker = false;
        entry.day = day;
        ++in_day;
        out.push_back(std::move(entry));
    }
    return out;
}

// The kinds come in the order of their first appearance, not sorted, and an unknown category gives
// an empty list.
std::vector<std::string> CategoryCatalogue::kind_choices(std::string_view name) const {
    std::vector<std::string> out;
    for (const CatalogueEntry& entry : entries(name)) {
        if (std::find(out.begin(), out.end(), entry.kok) == out.end()) {
            out.push_back(entry.kok);
        }
    }
    return out;
}

std::string CategoryCatalogue::match_training_category_value(const Json& value) const {
    // A JSON string is taken as its bare text; any other type goes through json_value_text() so
    // that it can be compared too.
    const std::string text = value.is_string() ? value.get<std::string>() : json_value_text(value);
    return match_training_category(std::string_view(text));
}

// The answer is the catalogue's spelling and not the caller's, because contains() and entries()
// accept only that one. If two names fold alike the first wins, and no match gives an empty
// string.
std::string CategoryCatalogue::match_training_category(std::string_view value) const {
    const QString wanted = fold_category_name(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    for (const std::string& name : names_) {
        if (fold_category_name(QString::fromStdString(name)) == wanted) {
            return name;
        }
    }
    return {};
}

// --- Finding the file -----------------------------------------------------------------------

QStringList catalogue_search_dirs(const QString& compiled_in_data_dir, const QString& program_dir) {
    // The order is the priority: the environment's folder, the two places beside the program, then
    // the build tree. Whether a folder exists is not checked here.
    QStringList dirs;
    const QString from_environment = qEnvironmentVariable("KORVEL_DATA_DIR");
    if (!from_environment.isEmpty()) {
        dirs << from_environment;
    }
    if (!program_dir.isEmpty()) {
        // A program in /opt/app/bin looks in /opt/app/share/korvel; cleanPath resolves the ".." in
        // the text without touching the disk.
        dirs << QDir::cleanPath(program_dir + QStringLiteral("/../share/korvel"));
        dirs << QDir::cleanPath(program_dir + QStringLiteral("/data"));
    }
    // The build tree's folder serves only programs that run from that build tree: an installed
    // program must never read a catalogue from wherever it happened to be built.
    if (!compiled_in_data_dir.isEmpty()) {
        const QString build_tree = QDir::cleanPath(compiled_in_data_dir + QStringLiteral("/.."));
        const QString program = QDir::cleanPath(program_dir);
        // The added slash keeps a sibling folder out: with data in /work/build/data, a program in
        // /work/build/tests qualifies and one in /work/build-old does not. When the program's
        // folder is unknown, the compiled-in folder is offered as well.
        if (program_dir.isEmpty() || program == build_tree || program.startsWith(build_tree + QLatin1Char('/'))) {
            dirs << compiled_in_data_dir;
        }
    }
    return dirs;
}

QStringList catalogue_search_dirs(const QString& compiled_in_data_dir) {
    // Qt can tell the program's folder only once an application object exists. Without one the
    // folder is passed as empty, which leaves out the two places beside the program.
    return catalogue_search_dirs(compiled_in_data_dir,
                                 QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
}

QString find_catalogue_file(const QString& compiled_in_data_dir) {
    for (const QString& dir : catalogue_search_dirs(compiled_in_data_dir)) {
        const QFileInfo candidate(QDir(dir), QString::fromUtf8(CATALOGUE_FILE_NAME));
        // A folder that happens to have the catalogue's name does not count, and the search moves
        // on. An empty result means that no folder had the file.
        if (candidate.isFile()) {
            return candidate.absoluteFilePath();
        }
    }
    return {};
}

// --- Rows -----------------------------------------------------------------------------------

std::vector<LessonRow> generate_lesson_rows(const CategoryCatalogue& catalogue, std::string_view category,
                                            const std::vector<TheoryLesson>& saved_lessons,
                                            std::string_view default_instructor) {
    // Blanks around the category are dropped but capitals are not evened out, so another spelling
    // of a known category gives no rows.
    const std::string name = trimmed(category);
    std::vector<LessonRow> rows;
    if (name.empty() || !catalogue.contains(name)) {
        return rows;
    }
    const std::string instructor = trimmed(default_instructor);
    const std::vector<CatalogueEntry> entries = catalogue.entries(name);
    rows.reserve(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const CatalogueEntry& entry = entries[k];
        LessonRow row;
        // The catalogue's own values are kept beside the lesson, which may be overwritten below,
        // so a row still shows what the catalogue said.
        row.catalogue_kind = entry.kok;
        row.catalogue_description = entry.desc;
        row.catalogue_day = entry.day;
        TheoryLesson& lesson = row.lesson;
        lesson.instructor = instructor;
        lesson.kind = entry.kok;
        lesson.hours = entry.hours;
        lesson.description = entry.desc;
        // Saved lessons are matched by position, the first with the first entry and so on. Entries
        // beyond the saved ones keep the catalogue's defaults, and saved lessons beyond the last
        // entry are not used.
        if (k < saved_lessons.size()) {
            const TheoryLesson& saved = saved_lessons[k];
            const auto take = [&saved](TheoryLesson::Key key, std::string& target, const std::string& value) {
                // What counts is whether the key was saved, not whether its value is empty: a
                // field saved as empty replaces the default, so an instructor the user cleared
                // does not come back.
                if (saved.has(key)) {
                    target = value;
                }
            };
            take(TheoryLesson::DATE, lesson.date, saved.date);
            take(TheoryLesson::INSTRUCTOR, lesson.instructor, saved.instructor);
            take(TheoryLesson::KIND, lesson.kind, saved.kind);
            take(TheoryLesson::HOURS, lesson.hours, saved.hours);
            take(TheoryLesson::START, lesson.start, saved.start);
            take(TheoryLesson::END, lesson.end, saved.end);
            take(TheoryLesson::DESCRIPTION, lesson.description, saved.description);
        }
        // Taken from the catalogue even when a saved lesson was laid over the row, so the row's
        // identity follows its place in the catalogue.
        lesson.lesson_id = entry.lesson;
        rows.push_back(std::move(row));
    }
    // Runs after the saved dates are in place, and so replaces a saved kind on rows with a
    // readable date; the others keep theirs.
    recalculate_kinds_by_date(name, rows);
    return rows;
}

// The category is recognised by how it begins, in capitals as written here, and the day goes in
// unchecked. Day 2 of "ΜΟΤΟ" gives "ΜΟΤΟ 2", and day 3 of a category beginning "ΕΠΕΚΤΑΣΗ ΣΕ C"
// gives "ΕΠΑΓΓ. C3". An empty result means there is no rule, and the caller then leaves the kind
// alone.
std::string kind_for_day(std::string_view category, int day) {
    const std::string name = trimmed(category);
    const std::string n = std::to_string(day);
    const auto begins = [&name](std::string_view prefix) { return name.starts_with(prefix); };
    if (begins("ΕΡΑΣΙΤΕΧΝΙΚΗ")) {
        return "ΚΟΚ " + n;
    }
    if (begins("ΜΟΤΟ")) {
        return "ΜΟΤΟ " + n;
    }
    if (begins("ΕΠΑΓΓΕΛΜΑΤΙΚΗ C") || begins("ΕΠΕΚΤΑΣΗ ΣΕ C")) {
        return "ΕΠΑΓΓ. C" + n;
    }
    if (begins("ΕΠΑΓΓΕΛΜΑΤΙΚΗ D") || begins("ΕΠΕΚΤΑΣΗ ΣΕ D")) {
        return "ΕΠΑΓΓ. D" + n;
    }
    return {};
}

namespace {

// Two passes are needed: a row's day number is the rank of its date among all the dates, so every
// date must be collected before the first row is numbered. For "ΜΟΤΟ" with rows on the 5th, the
// 3rd and the 5th of a month, the kinds become "ΜΟΤΟ 2", "ΜΟΤΟ 1" and "ΜΟΤΟ 2".
template <typename Row, typename LessonOf>
void recalculate_kinds(std::string_view category, std::vector<Row>& rows, LessonOf lesson_of) {
    std::set<QDate> days;
    for (Row& row : rows) {
        if (const auto date = parse_date(lesson_of(row).date)) {
            days.insert(*date);
        }
    }
    for (Row& row : rows) {
        TheoryLesson& lesson = lesson_of(row);
        const auto date = parse_date(lesson.date);
        if (!date) {
            continue;
        }
        // The find cannot miss, as the first pass put this very date in the set and only kinds
        // change in between. The set is in date order, so the distance from its start is the rank,
        // from 0.
        const int day = static_cast<int>(std::distance(days.begin(), days.find(*date))) + 1;
        const std::string kind = kind_for_day(category, day);
        if (!kind.empty() && kind != lesson.kind) {
            lesson.kind = kind;
        }
    }
}

} // namespace

void recalculate_kinds_by_date(std::string_view category, std::vector<TheoryLesson>& lessons) {
    // The return type is spelled out because a lambda would otherwise return a copy, and the kinds
    // must be written into the caller's lessons.
    recalculate_kinds(category, lessons, [](TheoryLesson& lesson) -> TheoryLesson& { return lesson; });
}

void recalculate_kinds_by_date(std::string_view category, std::vector<LessonRow>& rows) {
    recalculate_kinds(category, rows, [](LessonRow& row) -> TheoryLesson& { return row.lesson; });
}

// --- Category codes -------------------------------------------------------------------------

std::string category_code(std::string_view text) {
    const QString upper = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper();
    std::string code;
    for (const QChar c : upper) {
        // Only Latin capitals and digits are kept, so "b+e" gives "BE". Greek letters are dropped
        // even where they look Latin: a Greek Α followed by 1 gives "1".
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) {
            code.push_back(static_cast<char>(u));
        }
    }
    return code;
}

bool has_b_and_moto_protocols(const std::vector<TheoryProgram>& programs) {
    bool car = false;
    bool moto = false;
    for (const TheoryProgram& program : programs) {
        const std::string code = category_code(program.requested_category);
        const std::string training = QString::fromStdString(trimmed(program.training_category)).toUpper().toStdString();
        // The code is compared whole, so a text naming two categories, such as "B, A1" with the
        // code "BA1", matches neither list. The training category is a second way in, and a single
        // program can set both flags when its code says one and its training category the other.
        if (code == "B" || code == "BE" || training == "ΕΡΑΣΙΤΕΧΝΙΚΗ Β") {
            car = true;
        }
        if (code == "A" || code == "A1" || code == "A2" || code == "AM" || training == "ΜΟΤΟ") {
            moto = true;
        }
    }
    return car && moto;
}

} // namespace korvel
