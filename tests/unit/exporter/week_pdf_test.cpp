// The week's PDF read back as a viewer reads it: a page per instructor (or vehicle) under the
// school's header, every lesson with its times, candidate, category and vehicle (or instructor),
// theory classes with their number of candidates, double bookings and holidays marked, a full day
// going on to a page of its own, and an empty week said in words.
#include "exporter/pdf_export_error.h"
#include "exporter/week_pdf.h"
#include "pdf_read_back.h"
#include "sample_agenda.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::test;

namespace {

// A page's text with its line breaks as blanks: a card's text may wrap anywhere in its column.
std::string flat(const PageText& page) {
    // Works on a copy, so the page keeps its real line breaks for other checks.
    std::string text = page.all();
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return text;
}

// Every test writes to a temporary folder of its own.
class WeekPdf : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A fixed moment instead of the clock, so that the printed "20/02/2026 09:05" can be checked
    // exactly.
    const QDateTime now{QDate(2026, 2, 20), QTime(9, 5)};
    std::string path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
};

} // namespace

TEST_F(WeekPdf, OnePagePerInstructorWithEveryLessonOfTheWeek) {
    const Agenda agenda = sample_agenda(sample_practice(), sample_theory(), week_2026_09());
    export_week_pdf(path("week.pdf"), agenda, AgendaLayout::INSTRUCTOR, sample_school(), now);
    const PdfReadBack pdf = read_back(path("week.pdf"));
    // Stops the test on a wrong count, because the loop below indexes the pages.
    ASSERT_EQ(pdf.pages.size(), 2u);

    // What one page must show and must not show; the absent texts catch lessons that landed on the
    // other instructor's page.
    struct Expected {
        std::string instructor;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The first page counts three lessons: two on 23/02 and one on 25/02. The second counts two,
    // as the three theory bookings are one class beside the practice lesson of 24/02. The class
    // shows a head count and the joined categories "Α1, Β" but no names, so a candidate who has
    // just theory with this instructor is absent from the page.
    const std::vector<Expected> pages = {
        {PAPADOPOULOS,
         {"10:00 – 10:45 Παπαδοπούλου Ελένη Κατηγορία Β Όχημα ΙΡΧ-1234 ΔΙΠΛΗ ΚΡΑΤΗΣΗ (εκπαιδευτής)",
          "10:30 – 11:15 Γεωργίου Νίκος Κατηγορία Α1 Όχημα ΖΗΚ-1 ΔΙΠΛΗ ΚΡΑΤΗΣΗ (εκπαιδευτής)",
          "09:00 – 10:30 Παπαδοπούλου Ελένη Κατηγορία Β Όχημα ΙΡΧ-1234", "3 μαθήματα την εβδομάδα"},
         {"Αλεξίου Μαρία", "Θεωρία"}},
        {NIKOLAOU,
         {"12:00 – 12:45 Αλεξίου Μαρία Κατηγορία Β Όχημα ΝΒΡ-1180",
          "08:00 – 08:45 Θεωρία · 3 υποψήφιοι Κατηγορία Α1, Β", "2 μαθήματα την εβδομάδα"},
         {"Παπαδοπούλου Ελένη", "ΔΙΠΛΗ"}},
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].instructor);
        const PageText& page = pdf.pages[i];
        // Each card is searched for as one run of text, which also fixes the order of times,
        // candidate, category and vehicle inside it.
        const std::string text = flat(page);
        // The school's header as the declarations print it, the week and the lane.
        EXPECT_TRUE(page.contains("ΣΧΟΛΗ ΟΔΗΓΩΝ «Η ΑΣΦΑΛΕΙΑ»"));
        EXPECT_TRUE(page.contains("ΑΡ. ΑΔΕΙΑΣ ΣΧΟΛΗΣ/ΕΚΠΑΙΔΕΥΤΗ/ΚΕΘΕΥΟ: 1234/2010"));
        EXPECT_TRUE(page.contains("ΠΡΟΓΡΑΜΜΑ ΕΒΔΟΜΑΔΑΣ 2026-W09 (23/02/2026 – 01/03/2026)"));
        // The separator after the name shows that the heading ends there, with no "(συνέχεια)"
        // mark between them.
        EXPECT_TRUE(page.contains("ΕΚΠΑΙΔΕΥΤΗΣ: " + pages[i].instructor + "   |   "));
        // Seven days, Clean Monday marked.
        for (const char* day : {"Δευτέρα 23/02/2026", "Τρίτη 24/02/2026", "Τετάρτη 25/02/2026", "Πέμπτη 26/02/2026",
                                "Παρασκευή 27/02/2026", "Σάββατο 28/02/2026", "Κυριακή 01/03/2026"}) {
            EXPECT_TRUE(page.contains(day)) << day;
        }
        EXPECT_TRUE(page.contains("Αργία"));
        for (const std::string& wanted : pages[i].present) {
            EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
        }
        for (const std::string& unwanted : pages[i].absent) {
            EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
        }
        // Page numbers start at 1 and the total is that of the whole document.
        EXPECT_TRUE(page.contains("Σελίδα " + std::to_string(i + 1) + " από 2"));
        EXPECT_TRUE(page.contains("Δημιουργήθηκε τοπικά: 20/02/2026 09:05"));
    }
    EXPECT_EQ(pdf.info.at("Title"), "Πρόγραμμα εβδομάδας 23/02/2026 – 01/03/2026");
}

TEST_F(WeekPdf, ByVehicleEachCarHasItsPageWithTheInstructorsAndNoTheory) {
    const Agenda agenda = sample_agenda(sample_practice(), sample_theory(), week_2026_09());
    export_week_pdf(path("cars.pdf"), agenda, AgendaLayout::VEHICLE, sample_school(), now);
    const PdfReadBack pdf = read_back(path("cars.pdf"));
    // Three different vehicles make three pages, although there are four practice lessons.
    ASSERT_EQ(pdf.pages.size(), 3u);
    // The pages are expected in this order although the first booking is for ΙΡΧ-1234, so they do
    // not follow the order of the bookings.
    const std::vector<std::pair<std::string, std::string>> cars = {
        {"ΖΗΚ-1", "Εκπαιδευτής: " + std::string(PAPADOPOULOS)},
        {"ΙΡΧ-1234", "Εκπαιδευτής: " + std::string(PAPADOPOULOS)},
        {"ΝΒΡ-1180", "Εκπαιδευτής: " + std::string(NIKOLAOU)},
    };
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SCOPED_TRACE(cars[i].first);
        EXPECT_TRUE(pdf.pages[i].contains("ΟΧΗΜΑ: " + cars[i].first));
        EXPECT_NE(flat(pdf.pages[i]).find(cars[i].second), std::string::npos) << flat(pdf.pages[i]);
        // Theory bookings have no vehicle, and they must not turn up on any car's page.
        EXPECT_EQ(flat(pdf.pages[i]).find("Θεωρία"), std::string::npos);
    }
}

TEST_F(WeekPdf, AFullDayGoesOnToAPageOfItsOwnAndLosesNoLesson) {
    std::vector<SampleLesson> practice;
    for (int i = 0; i < 40; ++i) {
        // Minutes since midnight: lessons start every 20 minutes from 07:00, and the fortieth
        // starts at 420 + 39 × 20 = 1200, which is 20:00. At 15 minutes each they never overlap.
        const int start = 7 * 60 + i * 20;
        // Numbers 100 to 139 have the same length, so no candidate's name is contained in
        // another's and the search below cannot match the wrong one. File, vehicle and protocol
        // also differ from row to row.
        practice.push_back({"/s/x" + std::to_string(i) + ".dee.json", "Υποψήφιος Αριθμός" + std::to_string(100 + i),
                            "24/02/2026", format_time(start), format_time(start + 15), PAPADOPOULOS,
                            "ΙΡΧ-" + std::to_string(1000 + i), std::to_string(500 + i) + "/2026"});
    }
    const Agenda agenda = sample_agenda(practice, {}, week_2026_09());
    export_week_pdf(path("full.pdf"), agenda, AgendaLayout::INSTRUCTOR, sample_school(), now);
    const PdfReadBack pdf = read_back(path("full.pdf"));
    ASSERT_GE(pdf.pages.size(), 2u);
    EXPECT_FALSE(pdf.pages[0].contains("(συνέχεια)"));
    // The continued page repeats the lane's heading with its mark, and the count is that of the
    // whole week, not of the lessons on this page.
    EXPECT_TRUE(pdf.pages[1].contains("ΕΚΠΑΙΔΕΥΤΗΣ: " + std::string(PAPADOPOULOS) + " (συνέχεια)   |   40 μαθήματα"));
    for (int i = 0; i < 40; ++i) {
        const std::string name = "Αριθμός" + std::to_string(100 + i);
        int found = 0;
        for (const PageText& page : pdf.pages) {
            found += page.contains(name) ? 1 : 0;
        }
        // Zero would be a lesson lost at the page break, two a lesson printed on both sides of it.
        EXPECT_EQ(found, 1) << name;
    }
}

TEST_F(WeekPdf, AWeekWithoutLessonsIsOnePageThatSaysSo) {
    // Monday to Sunday of the following week, with neither practice nor theory.
    const Agenda agenda = sample_agenda({}, {}, {QDate(2026, 3, 2), QDate(2026, 3, 8)});
    // The name has no extension here; the file is read back below under the name with one.
    export_week_pdf(path("empty"), agenda, AgendaLayout::INSTRUCTOR, sample_school(), now);
    const PdfReadBack pdf = read_back(path("empty.pdf")); // the extension added to a bare name
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_TRUE(pdf.pages[0].contains("Δεν υπάρχουν μαθήματα από 02/03/2026 έως 08/03/2026."));
    EXPECT_TRUE(pdf.pages[0].contains("ΠΡΟΓΡΑΜΜΑ ΕΒΔΟΜΑΔΑΣ 2026-W10 (02/03/2026 – 08/03/2026)"));
}

TEST_F(WeekPdf, APartOfAWeekShowsTheOtherDaysOutsideTheRange) {
    // Tuesday and Wednesday hold one practice lesson for each instructor, hence the two pages.
    const Agenda agenda = sample_agenda(sample_practice(), {}, {QDate(2026, 2, 24), QDate(2026, 2, 25)});
    export_week_pdf(path("part.pdf"), agenda, AgendaLayout::INSTRUCTOR, sample_school(), now);
    const PdfReadBack pdf = read_back(path("part.pdf"));
    ASSERT_EQ(pdf.pages.size(), 2u);
    // The page still shows the full week: seven days less the two in the range leaves five marked.
    EXPECT_EQ(pdf.pages[0].find("εκτός περιόδου").size(), 5u);
    // Clean Monday is outside the range: not marked.
    EXPECT_FALSE(pdf.pages[0].contains("Αργία"));
}

TEST_F(WeekPdf, AnOutputThatNamesAFolderIsRefusedInGreek) {
    const Agenda agenda = sample_agenda(sample_practice(), {}, week_2026_09());
    try {
        // The target is the temporary folder itself, which exists, so the refusal cannot come from
        // a missing path.
        export_week_pdf(dir.path().toStdString(), agenda, AgendaLayout::INSTRUCTOR, sample_school(), now);
        // Reached when nothing was thrown; without it the test would pass on an export that
        // accepts a folder.
        FAIL() << "a folder was accepted";
    } catch (const PdfExportError& error) {
        EXPECT_EQ(std::string(error.what()), "η έξοδος πρέπει να είναι αρχείο, όχι φάκελος.");
    }
}
