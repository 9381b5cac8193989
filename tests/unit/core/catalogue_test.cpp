/*
 * Checks the catalogue of training categories from its JSON form to the lesson rows built from it.
 * Parsing keeps the order of categories and entries and gives each entry a lesson day; row
 * generation then lays saved lessons over those entries, and separate functions renumber kinds by
 * date and match category names. Several tests read the shipped categories.json, so editing that
 * file can break them. The last two tests change the process-wide environment variable
 * KORVEL_DATA_DIR, which takes precedence in the folder search, and must unset it again so that
 * later lookups are not diverted.
 */
#include "core/catalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Two amateur lessons around a day marker, a non-record entry, and a third lesson.
CategoryCatalogue small_catalogue() {
    // The entries vary in form on purpose: hours is a number, a string or absent, and the lesson
    // id is a number or a string. The bare 7 is neither an entry nor a day marker and must be
    // skipped.
    return CategoryCatalogue::from_json(Json::parse(R"({
        "ΕΡΑΣΙΤΕΧΝΙΚΗ Β": [
            {"lesson": 1, "kok": "ΚΟΚ 1", "hours": 1, "desc": "Σήμανση"},
            "line",
            {"lesson": "2α", "kok": "ΚΟΚ 2", "hours": "1", "desc": "Προτεραιότητα"},
            7,
            {"lesson": 3, "kok": "ΚΟΚ 2", "desc": "Στάθμευση", "other": true}
        ],
        "ΑΛΛΟ": [{"kok": "Χ"}, {"desc": "χωρίς είδος"}, {"kok": "Χ"}]
    })"));
}

// Gives each field a value that differs from small_catalogue, such as hours "2" and a kind no
// entry has, so a generated row shows whether a value came from the saved lesson or from the
// entry.
TheoryLesson saved(std::string date, std::string instructor, std::string kind = "ΚΟΚ 9") {
    TheoryLesson lesson;
    lesson.date = std::move(date);
    lesson.instructor = std::move(instructor);
    lesson.kind = std::move(kind);
    lesson.hours = "2";
    lesson.start = "08:00";
    lesson.end = "08:45";
    lesson.description = "αποθηκευμένη";
    lesson.lesson_id = "παλιό";
    return lesson;
}

} // namespace

TEST(Catalogue, KeepsFileOrderAndKindChoices) {
    const CategoryCatalogue catalogue = small_catalogue();
    // File order, not alphabetical order, which would put "ΑΛΛΟ" first.
    EXPECT_EQ(catalogue.names(), (std::vector<std::string>{"ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΑΛΛΟ"}));
    // Kinds are listed once each, in order of first appearance; two entries share "ΚΟΚ 2".
    EXPECT_EQ(catalogue.kind_choices("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"), (std::vector<std::string>{"ΚΟΚ 1", "ΚΟΚ 2"}));
    // An entry without a kind contributes an empty choice, and the repeated "Χ" is dropped.
    EXPECT_EQ(catalogue.kind_choices("ΑΛΛΟ"), (std::vector<std::string>{"Χ", ""}));
    EXPECT_TRUE(catalogue.kind_choices("άγνωστο").empty());
}

TEST(Catalogue, FreshRowsComeFromTheEntriesAndSkipMarkers) {
    // Blanks around the category name and the default instructor are trimmed; the category would
    // otherwise not be found, because it is compared exactly.
    const auto rows = generate_lesson_rows(small_catalogue(), "  ΕΡΑΣΙΤΕΧΝΙΚΗ Β ", {}, " Παπάς ");
    ASSERT_EQ(rows.size(), 3u);
    // The id keeps its JSON type: the number 1 stays a number, while "2α" below is a string.
    EXPECT_EQ(rows[0].lesson.lesson_id, Json(1));
    EXPECT_EQ(rows[0].lesson.hours, "1");
    EXPECT_EQ(rows[0].lesson.instructor, "Παπάς");
    EXPECT_EQ(rows[1].lesson.lesson_id, Json("2α"));
    EXPECT_EQ(rows[1].lesson.kind, "ΚΟΚ 2");
    EXPECT_EQ(rows[1].catalogue_description, "Προτεραιότητα");
    // The third entry has no hours, which gives an empty text rather than a zero or an error.
    EXPECT_EQ(rows[2].lesson.hours, "");
    EXPECT_EQ(rows[2].lesson.date, "");
    EXPECT_TRUE(generate_lesson_rows(small_catalogue(), "").empty());
    EXPECT_TRUE(generate_lesson_rows(small_catalogue(), "ερασιτεχνικη β").empty()); // generation is exact
}

TEST(Catalogue, EntriesKnowTheirLessonDay) {
    // A marker, a change of kind or a fifth hour begins a new day; leading, doubled and trailing
    // markers make no empty days.
    const CategoryCatalogue catalogue = CategoryCatalogue::from_json(Json::parse(R"({
        "Α": ["line", {"kok": "Κ1"}, {"kok": "Κ1"}, "line", "line", {"kok": "Κ2"}, {"kok": "Κ3"}, "line"],
        "Β": [{"kok": "Κ"}, {"kok": "Κ"}, {"kok": "Κ"}, {"kok": "Κ"}, {"kok": "Κ"}, {"kok": "Κ"}]
    })"));
    // Reduces a category to the day numbers of its entries, so each expectation can be read as one
    // list.
    const auto days_of = [&catalogue](const char* name) {
        std::vector<int> days;
        for (const CatalogueEntry& entry : catalogue.entries(name)) {
            days.push_back(entry.day);
        }
        return days;
    };
    // The opening marker leaves the first entry on day 1, the doubled marker moves on by one day
    // only, and the step from Κ2 to Κ3 starts day 3 without a marker.
    EXPECT_EQ(days_of("Α"), (std::vector<int>{1, 1, 2, 3}));
    // With one kind and no markers, four entries fill day 1 and the fifth opens day 2.
    EXPECT_EQ(days_of("Β"), (std::vector<int>{1, 1, 1, 1, 2, 2}));
    const auto rows = generate_lesson_rows(small_catalogue(), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].catalogue_day, 1);
    EXPECT_EQ(rows[1].catalogue_day, 2);
    // Still day 2: the stray 7 between the last two entries is not a marker and their kind is the
    // same.
    EXPECT_EQ(rows[2].catalogue_day, 2);

    // The shipped B program: 21 units over 6 days.
    const CategoryCatalogue shipped = CategoryCatalogue::load_file(QStringLiteral(KORVEL_DATA_DIR "/categories.json"));
    std::vector<int> sizes;
    for (const CatalogueEntry& entry : shipped.entries("ΕΡΑΣΙΤΕΧΝΙΚΗ Β")) {
        // Opens a new tally when an entry's day goes past the days seen so far. One push is enough
        // because days begin at 1 and rise without gaps.
        if (static_cast<int>(sizes.size()) < entry.day) {
            sizes.push_back(0);
        }
        ++sizes.back();
    }
    EXPECT_EQ(sizes, (std::vector<int>{4, 4, 4, 3, 3, 3}));
}

TEST(Catalogue, SavedLessonsAreLaidBackInOrderAcrossLineMarkers) {
    // Two saved lessons for three entries, both undated, so their own kind is kept and the last
    // entry stays fresh.
    const std::vector<TheoryLesson> lessons = {saved("", "Α"), saved("", "Β")};
    const auto rows = generate_lesson_rows(small_catalogue(), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", lessons, "Προεπιλογή");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].lesson.instructor, "Α");
    EXPECT_EQ(rows[1].lesson.instructor, "Β"); // the marker uses up no saved lesson
    EXPECT_EQ(rows[1].lesson.kind, "ΚΟΚ 9");   // undated: the saved kind stays
    EXPECT_EQ(rows[1].lesson.hours, "2");
    EXPECT_EQ(rows[1].lesson.description, "αποθηκευμένη");
    // The entry's kind travels beside the saved one, so a row still knows what the catalogue
    // suggests.
    EXPECT_EQ(rows[1].catalogue_kind, "ΚΟΚ 2");
    EXPECT_EQ(rows[1].lesson.lesson_id, Json("2α")); // never the saved lesson id
    // No saved lesson is left for the third entry, so it gets the default instructor and no times.
    EXPECT_EQ(rows[2].lesson.instructor, "Προεπιλογή");
    EXPECT_EQ(rows[2].lesson.start, "");
}

TEST(Catalogue, MoreOrFewerSavedLessonsThanEntries) {
    const CategoryCatalogue catalogue =
        CategoryCatalogue::load_file(QStringLiteral(KORVEL_DATA_DIR "/categories.json"));
    const std::string b = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    const auto entries = catalogue.entries(b).size();
    // The sizes below subtract up to 3 from an unsigned count, which would wrap round to a huge
    // number with fewer entries.
    ASSERT_GE(entries, 3u);
    std::vector<TheoryLesson> more(entries + 2, saved("", "Α"));
    // The catalogue sets the number of rows; the two surplus saved lessons get none.
    EXPECT_EQ(generate_lesson_rows(catalogue, b, more).size(), entries);
    std::vector<TheoryLesson> fewer(entries - 2, saved("", "Α"));
    const auto rows = generate_lesson_rows(catalogue, b, fewer, "Δ");
    ASSERT_EQ(rows.size(), entries);
    // With 21 entries there would be 19 saved lessons, filling rows 0 to 18. Index entries - 3 is
    // thus the last filled row, and the two after it are fresh.
    EXPECT_EQ(rows[entries - 3].lesson.start, "08:00");
    EXPECT_EQ(rows[entries - 2].lesson.start, "");
    EXPECT_EQ(rows[entries - 1].lesson.instructor, "Δ");
}

TEST(Catalogue, EmptySavedInstructorStaysEmptyWhileAMissingKeyTakesTheDefault) {
    // Reading from JSON must keep "key present but empty" apart from "key absent", since only the
    // absent key lets a default in.
    const TheoryLesson empty_instructor = TheoryLesson::from_json(Json::parse(R"({"instructor": "", "date": ""})"));
    const TheoryLesson no_instructor = TheoryLesson::from_json(Json::parse(R"({"date": "", "start": "09:00"})"));
    const auto rows =
        generate_lesson_rows(small_catalogue(), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", {empty_instructor, no_instructor}, "Παπάς");
    // The user's cleared instructor is respected and "Παπάς" is not filled in.
    EXPECT_EQ(rows[0].lesson.instructor, "");
    EXPECT_EQ(rows[0].lesson.kind, "ΚΟΚ 1"); // no `kind` key: the entry's
    EXPECT_EQ(rows[0].lesson.description, "Σήμανση");
    // The key was absent here, so the default applies, while the saved start time on the next line
    // is kept.
    EXPECT_EQ(rows[1].lesson.instructor, "Παπάς");
    EXPECT_EQ(rows[1].lesson.start, "09:00");
}

// Kinds are numbered by the rank of a lesson's date among the distinct valid dates, not by its
// position in the list.
TEST(Catalogue, KindsFollowTheLessonDays) {
    std::vector<TheoryLesson> lessons = {saved("10/05/2025", ""), saved("12/05/2025", ""), saved("11/05/2025", ""),
                                         saved("12/05/2025", ""), saved("", "", "ΚΟΚ 7"),  saved("32/05/2025", "")};
    // Works in place. The dates 10, 11 and 12 May become days 1, 2 and 3, and the two lessons on
    // the 12th share "ΚΟΚ 3". The undated lesson and the impossible 32 May keep their kinds and
    // take up no number.
    recalculate_kinds_by_date("ΕΡΑΣΙΤΕΧΝΙΚΗ Β", lessons);
    const std::vector<std::string> expected = {"ΚΟΚ 1", "ΚΟΚ 3", "ΚΟΚ 2", "ΚΟΚ 3", "ΚΟΚ 7", "ΚΟΚ 9"};
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        EXPECT_EQ(lessons[i].kind, expected[i]) << i;
    }
    // Moving the first lesson to the 13th shifts the others too: the 11th becomes day 1, the 12th
    // day 2 and the 13th day 3.
    lessons[0].date = "13/05/2025";
    recalculate_kinds_by_date("ΕΡΑΣΙΤΕΧΝΙΚΗ Β", lessons);
    EXPECT_EQ(lessons[0].kind, "ΚΟΚ 3");
    EXPECT_EQ(lessons[1].kind, "ΚΟΚ 2");
    EXPECT_EQ(lessons[2].kind, "ΚΟΚ 1");

    std::vector<TheoryLesson> other = {saved("10/05/2025", "", "Χ")};
    // This category has no kind numbering, so the existing kind is left alone instead of being
    // blanked.
    recalculate_kinds_by_date("ΑΛΛΟ", other);
    EXPECT_EQ(other[0].kind, "Χ");
}

// The beginning of the name decides. "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D" counts as C although D appears
// later, and "ΜΟΤΟ (κάτοχος Β)" as ΜΟΤΟ. A leading blank is ignored, but lower case without
// accents finds nothing.
TEST(Catalogue, KindForDayByCategoryPrefix) {
    const struct {
        const char* category;
        const char* kind;
    } cases[] = {
        {"ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΚΟΚ 3"},
        {" ΕΡΑΣΙΤΕΧΝΙΚΗ ΒΕ", "ΚΟΚ 3"},
        {"ΜΟΤΟ (κάτοχος Β)", "ΜΟΤΟ 3"},
        {"ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "ΕΠΑΓΓ. C3"},
        {"ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D", "ΕΠΑΓΓ. C3"},
        {"ΕΠΑΓΓΕΛΜΑΤΙΚΗ D", "ΕΠΑΓΓ. D3"},
        {"ΕΠΕΚΤΑΣΗ ΣΕ D αν έχει C", "ΕΠΑΓΓ. D3"},
        {"ΑΛΛΟ", ""},
        {"ερασιτεχνικη β", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kind_for_day(c.category, 3), c.kind) << c.category;
    }
}

TEST(Catalogue, MatchingIgnoresCaseAndSpacingButNotAccents) {
    const CategoryCatalogue catalogue =
        CategoryCatalogue::load_file(QStringLiteral(KORVEL_DATA_DIR "/categories.json"));
    // The answer is the name as the catalogue spells it, not the text passed in, so it can go
    // straight into the exact lookups.
    EXPECT_EQ(catalogue.match_training_category("ερασιτεχνικη  β"), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    // Differs from the next line in the missing accent on "εχει", and that alone prevents the
    // match.
    EXPECT_EQ(catalogue.match_training_category(" επεκταση σε c αν εχει d "), "");
    EXPECT_EQ(catalogue.match_training_category("επεκταση σε c αν έχει d"), "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D");
    EXPECT_EQ(catalogue.match_training_category("ΜΌΤΟ"), "");
    // A JSON value that is not a string is treated as no match rather than as an error.
    EXPECT_EQ(catalogue.match_training_category_value(Json(5)), "");
    // Codes are put in capitals and the plus sign is dropped.
    EXPECT_EQ(category_code("b+e"), "BE");
    EXPECT_EQ(category_code(" a1 "), "A1");
    EXPECT_EQ(category_code("Β"), ""); // a Greek capital beta is no Latin code
}

TEST(Catalogue, CarAndMotorcycleRule) {
    // Fills just the requested category and the training category, the two fields these cases
    // vary.
    const auto program = [](std::string requested, std::string training) {
        return TheoryProgram::make("", std::move(requested), "", std::move(training));
    };
    // One program can meet both halves of the rule, car by its requested category and motorcycle
    // by its training category.
    EXPECT_TRUE(has_b_and_moto_protocols({program("B", "ΜΟΤΟ")}));
    EXPECT_TRUE(has_b_and_moto_protocols({program("b", ""), program("A2", "")}));
    // The halves may also come from different programs and different fields; AM counts as a
    // motorcycle code.
    EXPECT_TRUE(has_b_and_moto_protocols({program("", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"), program("AM", "")}));
    EXPECT_FALSE(has_b_and_moto_protocols({program("B", ""), program("C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C")}));
    // The "Β" inside "ΜΟΤΟ (κάτοχος Β)" does not count as a car program, so only the motorcycle
    // half is met.
    EXPECT_FALSE(has_b_and_moto_protocols({program("A1", "ΜΟΤΟ (κάτοχος Β)")}));
}

TEST(Catalogue, ShippedFileHoldsTheNamesTheDeeReaderChooses) {
    const CategoryCatalogue catalogue =
        CategoryCatalogue::load_file(QStringLiteral(KORVEL_DATA_DIR "/categories.json"));
    for (const char* name : {"ΜΟΤΟ", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D",
                             "ΕΠΕΚΤΑΣΗ ΣΕ D αν έχει C"}) {
        EXPECT_TRUE(catalogue.contains(name)) << name;
    }
    // Every category follows lesson days, and its kinds agree with the day numbering, at most
    // four teaching hours a day.
    for (const std::string& name : catalogue.names()) {
        // Must hold before the loops below: with an empty kind the counts would compare against
        // nothing useful.
        ASSERT_NE(kind_for_day(name, 1), "") << name;
        const auto entries = catalogue.entries(name);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_FALSE(entries[i].desc.empty()) << name;
        }
        // Uses the number of distinct kinds as the number of days. If each numbered kind up to
        // that number occurs at least once, no category holds a kind outside the numbering or
        // skips a day.
        for (std::size_t day = 1; day <= catalogue.kind_choices(name).size(); ++day) {
            const std::string kind = kind_for_day(name, static_cast<int>(day));
            const auto count =
                std::count_if(entries.begin(), entries.end(), [&](const CatalogueEntry& e) { return e.kok == kind; });
            EXPECT_GE(count, 1) << name << " " << kind;
            EXPECT_LE(count, 4) << name << " " << kind;
        }
    }
    EXPECT_GE(catalogue.entries("ΕΡΑΣΙΤΕΧΝΙΚΗ Β").size(), 21u);
    EXPECT_EQ(catalogue.entries("ΜΟΤΟ").size(), 31u);
}

TEST(Catalogue, MissingOrDamagedFilesGiveAGreekError) {
    QTemporaryDir dir;
    // Writes a file into the temporary folder and returns its path. The QFile closes when the
    // lambda ends, so the bytes are on disk before the catalogue is loaded.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // In turn: a missing file, cut-off JSON, a list at the top level, a category whose value is
    // not a list, and valid JSON behind a byte order mark. All five must be refused.
    const QString paths[] = {dir.filePath(QStringLiteral("none.json")), write("bad.json", "{\"ΜΟΤΟ\": ["),
                             write("list.json", "[]"), write("value.json", "{\"ΜΟΤΟ\": 3}"),
                             write("bom.json", "\xEF\xBB\xBF{}")};
    for (const QString& path : paths) {
        try {
            (void)CategoryCatalogue::load_file(path);
            // Reached only if loading did not throw; any exception of another type would escape
            // and fail the test as well.
            ADD_FAILURE() << path.toStdString();
        } catch (const CatalogueError& error) {
            EXPECT_NE(std::string(error.what()).find("ειδών εκπαίδευσης"), std::string::npos) << error.what();
        }
    }
    // The folder has no categories.json yet, so this lookup must end in the "not found" message
    // and not in a parse error.
    qputenv("KORVEL_DATA_DIR", dir.path().toUtf8());
    try {
        (void)CategoryCatalogue::load();
        ADD_FAILURE();
    } catch (const CatalogueError& error) {
        EXPECT_NE(std::string(error.what()).find("Δεν βρέθηκε ο κατάλογος"), std::string::npos);
    }
    write("categories.json", "{\"ΜΟΤΟ\": []}");
    // The folder from the environment wins over the one passed in, as the single name shows. It
    // also shows that a category with an empty list is accepted.
    EXPECT_EQ(CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR)).names(), std::vector<std::string>{"ΜΟΤΟ"});
    // Without this the next load would still read the one-category file in the temporary folder.
    qunsetenv("KORVEL_DATA_DIR");
    EXPECT_GT(CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR)).names().size(), 6u);
}

// Pins down the list of folders and its order. The build tree's data folder is offered to a
// program running inside that tree or when no program folder is known, so an installed program
// does not pick up a developer's data.
TEST(Catalogue, BuildTreeFolderServesOnlyProgramsInThatTree) {
    // A value left in the environment would add a folder at the front of each list below.
    qunsetenv("KORVEL_DATA_DIR");
    const QString build_data = QStringLiteral("/src/korvel/build/data");
    struct Case {
        const char* program_dir;
        QStringList expected;
    };
    // Installed places are derived from the program folder: its sibling share/korvel, then its own
    // data. For /usr/bin that gives /usr/share/korvel and /usr/bin/data.
    const Case cases[] = {
        // Run from the build tree: installed places first, then the tree's own folder.
        {"/src/korvel/build/src/app",
         {"/src/korvel/build/src/share/korvel", "/src/korvel/build/src/app/data", "/src/korvel/build/data"}},
        // Installed (or unpacked from the package) with the build tree still on the machine.
        {"/usr/bin", {"/usr/share/korvel", "/usr/bin/data"}},
        {"/tmp/root/usr/bin", {"/tmp/root/usr/share/korvel", "/tmp/root/usr/bin/data"}},
        // A neighbour whose name merely begins like the build tree is not inside it.
        {"/src/korvel/build-release/bin",
         {"/src/korvel/build-release/share/korvel", "/src/korvel/build-release/bin/data"}},
        // No program folder known (no application object): only the build tree's folder.
        {"", {"/src/korvel/build/data"}},
    };
    for (const Case& c : cases) {
        // List equality also checks the order, which is the order in which the folders are to be
        // tried.
        EXPECT_EQ(catalogue_search_dirs(build_data, QString::fromUtf8(c.program_dir)), c.expected) << c.program_dir;
    }

    // The folder from the environment is put in front of the usual places and does not replace
    // them.
    qputenv("KORVEL_DATA_DIR", "/opt/catalogue");
    EXPECT_EQ(catalogue_search_dirs(build_data, QStringLiteral("/usr/bin")),
              (QStringList{"/opt/catalogue", "/usr/share/korvel", "/usr/bin/data"}));
    qunsetenv("KORVEL_DATA_DIR");
}
