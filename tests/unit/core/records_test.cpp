/*
 * Feeds small JSON texts to the records' from_json and checks what is read and what to_json writes
 * back. Missing keys become empty values, but a lesson remembers in absent_keys which ones were
 * missing, so that a save does not add them. The last test stands apart and covers parse_date and
 * format_date.
 */
#include "core/records.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(Records, MissingKeysReadAsEmptyValues) {
    // The 5 is no record and is dropped, leaving one program; load_project is stricter and refuses
    // such a list.
    const Project p = Project::from_json(Json::parse(R"({"theory_programs": [{"protocol_number": " 12/2024 "}, 5]})"));
    ASSERT_EQ(p.theory_programs.size(), 1u);
    EXPECT_EQ(p.theory_programs[0].protocol_number, "12/2024");
    EXPECT_TRUE(p.theory_programs[0].same_instructor);
    EXPECT_TRUE(p.theory_programs[0].lessons.empty());
    EXPECT_EQ(p.student.last_name, "");
    EXPECT_TRUE(p.practice_programs.empty());
}

TEST(Records, LessonIdKeepsAnyJsonValueAndKeysKeepTheirOrder) {
    const Json in = Json::parse(R"({"date":"01/02/2025","instructor":"","kind":"ΚΟΚ 1","hours":"1",)"
                                R"("start":"08:00","end":"08:45","description":"Σήμανση","lesson_id":7})");
    const TheoryLesson lesson = TheoryLesson::from_json(in);
    EXPECT_EQ(lesson.lesson_id, Json(7));
    // Comparing the dumped text checks the order of the keys and the form of the id as well as the
    // values.
    EXPECT_EQ(lesson.to_json().dump(), in.dump());
}

TEST(Records, PracticeLessonReadsOlderHoursKeyAndKeepsWhichKeysWereMissing) {
    // The number 2 under the older key becomes the text "2", counts as teaching_hours being
    // present, and is written under the newer key.
    const PracticeLesson older = PracticeLesson::from_json(Json::parse(R"({"hours": 2, "vehicle": ""})"));
    EXPECT_EQ(older.teaching_hours, "2");
    EXPECT_TRUE(older.has(PracticeLesson::TEACHING_HOURS));
    EXPECT_TRUE(older.has(PracticeLesson::VEHICLE));
    EXPECT_FALSE(older.has(PracticeLesson::CATEGORY));
    EXPECT_EQ(older.to_json(), Json::parse(R"({"vehicle": "", "teaching_hours": "2"})"));

    // Neither hours member: no hours text (the times count), and still none after a save.
    const PracticeLesson none = PracticeLesson::from_json(Json::parse(R"({"start": "08:00", "end": "09:30"})"));
    EXPECT_EQ(none.teaching_hours, "");
    EXPECT_FALSE(none.has(PracticeLesson::TEACHING_HOURS));
    const PracticeLesson again = PracticeLesson::from_json(none.to_json());
    EXPECT_EQ(again.absent_keys, none.absent_keys);
    EXPECT_EQ(again, none);

    // Lessons built in code have every key.
    EXPECT_EQ(PracticeLesson{}.to_json().size(), 7u);
    const Json full = Json::parse(R"({"date": "", "vehicle": "", "category": "", "instructor": "",)"
                                  R"( "teaching_hours": "", "start": "", "end": ""})");
    EXPECT_EQ(PracticeLesson::from_json(full).absent_keys, 0u);
}

TEST(Records, SettingsKeepUnknownMembersAfterKnownOnes) {
    const Json in = Json::parse(R"({"zeta": 1, "school_name": "Σχολή", "instructors": ["Α"]})");
    const Json out = Settings::from_json(in).to_json();
    std::vector<std::string> keys;
    for (const auto& item : out.items()) {
        keys.push_back(item.key());
    }
    // instructors stood last in the input and comes out first: known members follow the record's
    // own order, not the file's.
    EXPECT_EQ(keys.front(), "instructors");
    EXPECT_EQ(keys.back(), "zeta");
    EXPECT_EQ(out["school_name"], "Σχολή");
}

#include "core/date_time.h"

// Day and month take one or two digits and the year four, so "001/05/2025" and "10/05/25" fail. 29
// February passes for 2024, a leap year.
TEST(DateRule, ReadsBothFormsAndRefusesDatesThatDoNotExist) {
    const struct {
        const char* text;
        const char* expected; // dd/MM/yyyy or "" for none
    } cases[] = {
        {"1/2/2025", "01/02/2025"},   {" 10/05/2025 ", "10/05/2025"},
        {"2025-5-10", "10/05/2025"},  {"31/02/2025", ""},
        {"29/02/2024", "29/02/2024"}, {"10/05/25", ""},
        {"10.05.2025", ""},           {"", ""},
        {"001/05/2025", ""},
    };
    for (const auto& c : cases) {
        const auto date = parse_date(c.text);
        EXPECT_EQ(date ? format_date(*date) : std::string(), c.expected) << c.text;
    }
}
