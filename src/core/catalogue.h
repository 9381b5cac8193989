#pragma once

// The training-category catalogue (data/categories.json) and the generation of a theory
// program's rows from it.
//
// The file is one JSON record: each key names a training category (in the order the category
// selector lists them) and holds a list of entries in row order. An entry is either the text
// "line" (a day marker that produces no row) or a record with the optional keys `lesson` (any
// JSON value, copied into the row's lesson_id), `kok` (the kind the row starts with), `hours`
// and `desc`. Anything else is ignored.

#include "core/records.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The catalogue file is missing or damaged. The message is Greek and meant for the user; the
// program cannot build its main window without the catalogue.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One row-producing record of a category, its values as text (hours "1" for 1), with the
// catalogue's lesson day it belongs to.
struct CatalogueEntry {
    Json lesson = "";
    std::string kok;
    std::string hours;
    std::string desc;
    int day = 1;
};

// At most this many teaching hours make one lesson day.
inline constexpr int MAX_HOURS_PER_DAY = 4;

class CategoryCatalogue {
public:
    CategoryCatalogue() = default;

    // Builds the catalogue from the file's JSON. Throws CatalogueError when the top level is
    // not a record or a category's value is not a list.
    static CategoryCatalogue from_json(const Json& catalogue);
    // Reads a catalogue file (UTF-8 JSON). Throws CatalogueError with a Greek message.
    static CategoryCatalogue load_file(const QString& path);
    // Finds categories.json (see find_catalogue_file) and reads it.
    static CategoryCatalogue load(const QString& compiled_in_data_dir = {});

    // Category names in file order.
    const std::vector<std::string>& names() const { return names_; }
    // Exact comparison: a saved program must name a category exactly as the file spells it.
    bool contains(std::string_view name) const;
    // The row-producing entries of a category, in order ("line" markers left out); empty for
    // an unknown name. Each carries its lesson day, numbered from 1: a new day begins after a
    // "line" marker, where the kind (`kok`) changes, and after four entries, since a day holds
    // at most four teaching hours of one kind.
    std::vector<CatalogueEntry> entries(std::string_view name) const;
    // The texts of the `kok` values of a category, in order of first appearance, without
    // repeats (a missing `kok` counts as empty text). These are the choices of a row's kind.
    std::vector<std::string> kind_choices(std::string_view name) const;

    // The catalogue name that equals `value` once both are put in capitals with every run of
    // white space made one blank; empty when none does. Accents count: ΜΟΤΟ and ΜΌΤΟ differ.
    std::string match_training_category(std::string_view value) const;
    // The same for any JSON value, turned into text first (a number by its JSON text).
    std::string match_training_category_value(const Json& value) const;

private:
    std::vector<std::string> names_;
    Json categories_ = Json::object();
};

// The folders searched for categories.json, in order: $KORVEL_DATA_DIR, <program
// folder>/../share/korvel (installed), <program folder>/data (unpacked beside the program), and
// the build tree's data folder the program was compiled with (when given, and only for a program
// inside that build tree). The program folder is known only once a Q(Core)Application exists.
QStringList catalogue_search_dirs(const QString& compiled_in_data_dir = {});
// The same for a given program folder (empty: not known).
QStringList catalogue_search_dirs(const QString& compiled_in_data_dir, const QString& program_dir);
// The first categories.json found there, or an empty text.
QString find_catalogue_file(const QString& compiled_in_data_dir = {});

// A generated row of a theory program: the lesson values that are saved, and beside them the
// catalogue's own kind and description, which are never saved.
struct LessonRow {
    TheoryLesson lesson;
    std::string catalogue_kind;
    std::string catalogue_description;
    int catalogue_day = 0; // the entry's lesson day (CatalogueEntry::day)
};

// The rows of `category` (trimmed; unknown or empty gives no rows). The k-th record entry is
// paired with the k-th saved lesson: a value the saved lesson holds wins, also when it is empty
// (a lesson read from a file without a key counts as not holding it, see
// TheoryLesson::absent_keys); otherwise date, start and end start empty, the instructor is the
// program's default instructor, and kind, hours and description come from the entry. The
// lesson id always comes from the entry. Saved lessons beyond the entries are dropped; rows
// without a saved lesson start fresh. Kinds are then recalculated by date.
std::vector<LessonRow> generate_lesson_rows(const CategoryCatalogue& catalogue, std::string_view category,
                                            const std::vector<TheoryLesson>& saved_lessons = {},
                                            std::string_view default_instructor = {});

// The kind of lesson day `day` (from 1) for a category name: "ΚΟΚ n" for amateur categories,
// "ΜΟΤΟ n" for motorcycles, "ΕΠΑΓΓ. Cn" / "ΕΠΑΓΓ. Dn" for professional C and D (and their
// extensions); empty for any other name, whose kinds dates leave alone.
std::string kind_for_day(std::string_view category, int day);

// The kind follows the lesson day: the distinct valid dates of the rows, sorted, number the
// days; every dated row gets the kind of its day. Undated rows and table order play no part.
void recalculate_kinds_by_date(std::string_view category, std::vector<TheoryLesson>& lessons);
void recalculate_kinds_by_date(std::string_view category, std::vector<LessonRow>& rows);

// The text in capitals with everything but A–Z and 0–9 removed ("b+e" gives "BE").
std::string category_code(std::string_view text);

// Whether the programs hold both a car protocol (code B or BE, or training category
// ΕΡΑΣΙΤΕΧΝΙΚΗ Β) and a motorcycle protocol (code A, A1, A2 or AM, or training category ΜΟΤΟ),
// in different programs or in one.
bool has_b_and_moto_protocols(const std::vector<TheoryProgram>& programs);

} // namespace korvel
