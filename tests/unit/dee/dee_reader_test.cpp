// The reader over real PDFs written with MuPDF, so every case goes through the same text
// extraction as a card from the portal.

#include "dee/dee_reader.h"
#include "fixtures/dee_fixture.h"
#include "fixtures/hostile_pdf.h"

#include <QDir>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

using korvel::DeeData;
using korvel::DeeReadError;
using korvel::Json;
using korvel::read_dee_pdf;
using korvel::fixtures::PdfLine;
using korvel::fixtures::PdfPage;
namespace fs = std::filesystem;

const std::string TITLE = "ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ";
// The messages are written out again here instead of being taken from the reader, so a change to
// their wording shows up as a failing test.
const std::string NO_TEXT = "Το PDF δεν περιέχει αναγνώσιμο κείμενο. Η παρούσα έκδοση διαβάζει τα πιστοποιημένα "
                            "ψηφιακά PDF του Kyvra, όχι σαρωμένες φωτογραφίες.";
const std::string NOT_RECOGNISED = "Το αρχείο δεν αναγνωρίστηκε ως «Δελτίο Εκπαίδευσης Υποψηφίου Οδηγού».";
const std::string TOO_FEW = "Το PDF αναγνωρίστηκε, αλλά δεν διαβάστηκαν αρκετά πεδία. Ελέγξτε ότι είναι το "
                            "πρωτότυπο ψηφιακό PDF και όχι εικόνα/σάρωση.";
const std::string NO_PAGES = "Το PDF δεν περιέχει σελίδες.";
// This and the next text are only beginnings: the reader adds the path to the first and a reason
// to the second.
const std::string NOT_FOUND = "Δεν βρέθηκε το αρχείο: ";
const std::string CANNOT_OPEN = "Δεν ήταν δυνατό να ανοιχτεί το PDF: ";

// Every test gets a new fixture and with it a temporary folder of its own, which QTemporaryDir
// removes afterwards. Tests can therefore reuse names such as card.pdf without meeting each
// other's files.
class DeeReaderTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (fs::path(dir.path().toStdString()) / name).string(); }

    // Writes to the same file name unless told otherwise, so a second call replaces the first
    // card. The loops below read each card before they write the next.
    std::string pdf(const std::vector<PdfPage>& pages, const std::string& name = "card.pdf") const {
        korvel::fixtures::write_text_pdf(path(name), pages);
        return path(name);
    }

    // The reader's message for `file`, or nothing when it was read.
    static std::optional<std::string> failure(const std::string& file) {
        // Only the reader's own error type is turned into a message. Any other exception leaves
        // this function and fails the test, so it cannot pass for an ordinary refusal.
        try {
            read_dee_pdf(file);
            return std::nullopt;
        } catch (const DeeReadError& error) {
            return std::string(error.what());
        }
    }

    QTemporaryDir dir;
};

// The first card is compared as a complete record, so a field that is added, lost or moved is
// noticed. The second one checks selected fields in another layout.
TEST_F(DeeReaderTest, standardCardsGiveEveryFieldInOrder) {
    const std::string file = path("dee_b.pdf");
    korvel::fixtures::write_dee_pdf(file, korvel::fixtures::dee_b());
    // The source path is blank here because the temporary folder changes with every run; it is
    // checked separately and then blanked in the actual record too. Empty licence fields are
    // expected as empty strings and not left out.
    const Json expected = Json::parse(R"({
        "last_name": "ΠΑΠΑΔΟΠΟΥΛΟΣ", "first_name": "ΓΕΩΡΓΙΟΣ", "father_name": "ΙΩΑΝΝΗΣ",
        "birth_date": "15/03/2001", "identity_document": "ΑΚ 123456", "afm": "123456789",
        "driving_licence_number": "", "driving_licence_categories": "", "issue_date": "02/09/2024",
        "expiry_date": "02/09/2025", "created_at": "02/09/2024 10:15:42",
        "protocol_raw": "ΑΡ. ΠΡΩΤΟΚ.: 12345/2024 - B", "protocol_number": "12345/2024",
        "requested_category": "B",
        "protocol_entries": [{"protocol_number": "12345/2024", "requested_category": "B",
                              "protocol_raw": "ΑΡ. ΠΡΩΤΟΚ.: 12345/2024 - B",
                              "inferred_training_type": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}],
        "theory_language": "ΕΛΛΗΝΙΚΑ", "document_code": "DEE-2024-000123", "source_pdf": "",
        "inferred_training_type": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"})");
    Json actual = read_dee_pdf(file).to_dict();
    // The reader reports the resolved path, so the expected one is resolved as well; a temporary
    // folder reached through a link would otherwise give a different text.
    EXPECT_EQ(actual["source_pdf"], fs::canonical(file).string());
    actual["source_pdf"] = "";
    // dump() compares key order too.
    EXPECT_EQ(actual.dump(), expected.dump());

    // The same card with each value on the line below its label, over two pages, with two
    // protocols: the first protocol gives the record's own protocol fields.
    korvel::fixtures::DeeFixture card = korvel::fixtures::dee_b_a1();
    card.two_columns = false;
    card.split_pages = true;
    korvel::fixtures::write_dee_pdf(file, card);
    const DeeData data = read_dee_pdf(file);
    EXPECT_EQ(data.last_name, "ΝΙΚΟΛΑΟΥ");
    EXPECT_EQ(data.father_name, "ΚΩΝΣΤΑΝΤΙΝΟΣ");
    EXPECT_EQ(data.expiry_date, "02/09/2025");
    EXPECT_EQ(data.document_code, "DEE-2024-000123");
    // Stops the test when the number is wrong, since the lines below index both entries.
    ASSERT_EQ(data.protocol_entries.size(), 2u);
    EXPECT_EQ(data.protocol_entries[0].protocol_number, "111/2024");
    EXPECT_EQ(data.protocol_entries[1].protocol_number, "222/2024");
    EXPECT_EQ(data.protocol_entries[1].requested_category, "A1");
    EXPECT_EQ(data.protocol_entries[1].inferred_training_type, "ΜΟΤΟ");
    EXPECT_EQ(data.protocol_number, "111/2024");
    EXPECT_EQ(data.requested_category, "B");
    // Unlike the number and category, which come from the first protocol alone, the raw text keeps
    // both lines, joined by a line break.
    EXPECT_EQ(data.protocol_raw, "ΑΡ. ΠΡΩΤΟΚ.: 111/2024 - B\nΑΡ. ΠΡΩΤΟΚ.: 222/2024 - A1");
}

// Each case is a card of its own; `values` are checked against to_dict().
struct LayoutCase {
    const char* name;
    std::vector<PdfPage> pages;
    // Holds only the fields a case is about; what the reader finds in the others is not compared.
    Json values;
};

// Puts the heading the reader looks for on top of a page. Only a card's first page needs it: the
// case that continues on a second page leaves it out there.
PdfPage with_title(std::vector<PdfLine> lines) {
    lines.insert(lines.begin(), PdfLine{TITLE});
    return lines;
}

// A card needs three of surname, first name, expiry date and protocol to be accepted, so these
// lines fill up cases that are about something else. Two strings in one line are separate cells
// for label and value; FIRST has both in one cell.
const PdfLine EXPIRY{"ΗΜ/ΝΙΑ ΛΗΞΗΣ:", "02/09/2025"};
const PdfLine PROTOCOL{"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ:", "12345/2024 - B"};
const PdfLine FIRST{"ΟΝΟΜΑ: ΓΕΩΡΓΙΟΣ"};

// A value may stand after its label, in the next cell, below it or on the next page, and "_"
// counts as no value. A longer label that begins with a shorter one, as the father's name does
// with the first name, must not be taken for it.
TEST_F(DeeReaderTest, labelsFindTheirValuesInEveryLayout) {
    // A licence value is split at its brackets: "AB 123456 [ B, D ]" gives the number AB 123456
    // and the categories "B, D". Without brackets the whole text stays the number, trailing B
    // included. The categories already held also count in the training type: asking for C while
    // holding D gives the extension text.
    const std::vector<LayoutCase> cases = {
        {"same line", {with_title({{"ΕΠΩΝΥΜΟ: ΠΑΠΑΔΟΠΟΥΛΟΣ"}, FIRST, EXPIRY})}, {{"last_name", "ΠΑΠΑΔΟΠΟΥΛΟΣ"}}},
        {"line below", {with_title({{"ΕΠΩΝΥΜΟ:"}, {"ΠΑΠΑΔΟΠΟΥΛΟΣ"}, FIRST, EXPIRY})}, {{"last_name", "ΠΑΠΑΔΟΠΟΥΛΟΣ"}}},
        {"two columns",
         {with_title({{"ΕΠΩΝΥΜΟ:", "ΠΑΠΑΔΟΠΟΥΛΟΣ"}, {"ΟΝΟΜΑ:", "ΓΕΩΡΓΙΟΣ"}, EXPIRY})},
         {{"last_name", "ΠΑΠΑΔΟΠΟΥΛΟΣ"}, {"first_name", "ΓΕΩΡΓΙΟΣ"}, {"expiry_date", "02/09/2025"}}},
        {"placeholder passed over",
         {with_title({{"ΕΠΩΝΥΜΟ:"}, {"_"}, {"ΠΑΠΑΔΟΠΟΥΛΟΣ"}, FIRST, EXPIRY})},
         {{"last_name", "ΠΑΠΑΔΟΠΟΥΛΟΣ"}}},
        {"value on the next page",
         {with_title({FIRST, EXPIRY, {"ΕΠΩΝΥΜΟ:"}}), {{"ΠΑΠΑΔΟΠΟΥΛΟΣ"}}},
         {{"last_name", "ΠΑΠΑΔΟΠΟΥΛΟΣ"}}},
        {"father's name is not the first name",
         {with_title({{"ΕΠΩΝΥΜΟ: Χ"}, {"ΟΝΟΜΑ ΠΑΤΕΡΑ: ΓΕΩΡΓΙΟΣ"}, {"ΟΝΟΜΑ : ΝΙΚΟΣ"}, EXPIRY})},
         {{"first_name", "ΝΙΚΟΣ"}, {"father_name", "ΓΕΩΡΓΙΟΣ"}}},
        // Case is ignored, final sigma included; accents are not.
        {"lower-case labels",
         {with_title({{"επωνυμο: Κ"}, {"ονομα: Λ"}, {"ημ/νια ληξης: 01/01/2030"}})},
         {{"last_name", "Κ"}, {"first_name", "Λ"}, {"expiry_date", "01/01/2030"}}},
        {"accented label is another word",
         {with_title({{"Επώνυμο: Κ"},
                      {"ΕΠΩΝΥΜΟ: Μ"},
                      FIRST,
                      EXPIRY,
                      {"ΗΜΕΡΟΜΗΝΙΑ ΔΗΜΙΟΥΡΓΙΑΣ: 1"},
                      {"ΗΜΕΡΟΜΗΝΊΑ ΔΗΜΙΟΥΡΓΊΑΣ: 2"}})},
         {{"last_name", "Μ"}, {"created_at", "2"}}},
        {"first matching label with a value wins",
         {with_title({{"ΕΠΩΝΥΜΟ:"}, {"_"}, {"ΕΠΩΝΥΜΟ:", "ΠΡΩΤΟ"}, {"ΕΠΩΝΥΜΟ: ΔΕΥΤΕΡΟ"}, FIRST, EXPIRY})},
         {{"last_name", "ΠΡΩΤΟ"}}},
        // An empty cell prints nothing: the next label is not this label's value.
        {"empty value before the next label",
         {with_title({{"ΕΠΩΝΥΜΟ: Χ"}, FIRST, {"ΑΡΙΘΜΟΣ ΑΔΕΙΑΣ ΟΔΗΓΗΣΗΣ:"}, {"ΗΜ/ΝΙΑ ΕΚΔΟΣΗΣ:"}, EXPIRY})},
         {{"driving_licence_number", ""}, {"issue_date", ""}, {"expiry_date", "02/09/2025"}}},
        {"identity label on the second line of its cell",
         {with_title({{"ΕΠΩΝΥΜΟ: Χ"}, FIRST, {"ΑΡΙΘΜ. ΕΓΓΡΑΦΟΥ"}, {"ΤΑΥΤΟΠΟΙΗΣΗΣ:", "ΑΚ 123456"}, EXPIRY})},
         {{"identity_document", "ΑΚ 123456"}}},
        {"licence with categories",
         {with_title({{"ΕΠΩΝΥΜΟ: Χ"},
                      FIRST,
                      {"ΑΡΙΘΜΟΣ ΑΔΕΙΑΣ ΟΔΗΓΗΣΗΣ:", "AB 123456 [ B, D ]"},
                      EXPIRY,
                      {"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ:", "333/2024 - C"}})},
         {{"driving_licence_number", "AB 123456"},
          {"driving_licence_categories", "B, D"},
          {"inferred_training_type", "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D"}}},
        {"licence without brackets",
         {with_title({{"ΕΠΩΝΥΜΟ: Χ"}, FIRST, {"ΑΡΙΘΜΟΣ ΑΔΕΙΑΣ ΟΔΗΓΗΣΗΣ: AB 123456 B"}, EXPIRY})},
         {{"driving_licence_number", "AB 123456 B"}, {"driving_licence_categories", ""}}},
    };
    for (const LayoutCase& c : cases) {
        // Adds the case's name to any failure, because all cases share the same checks below.
        SCOPED_TRACE(c.name);
        const Json data = read_dee_pdf(pdf(c.pages)).to_dict();
        for (const auto& [key, value] : c.values.items()) {
            EXPECT_EQ(data[key], value) << key;
        }
    }
}

// Protocol lines are collected from their label onwards until another label begins. Each entry
// keeps the text as printed next to the number, the category and the training type worked out from
// that category.
TEST_F(DeeReaderTest, protocolLinesBecomeEntries) {
    // Builds the expected list from rows of number, category, raw text and training type. The keys
    // are added in the order the reader writes them, because the lists are later compared as text.
    auto entries = [](std::initializer_list<std::array<const char*, 4>> rows) {
        Json list = Json::array();
        for (const auto& row : rows) {
            list.push_back(Json{{"protocol_number", row[0]},
                                {"requested_category", row[1]},
                                {"protocol_raw", row[2]},
                                {"inferred_training_type", row[3]}});
        }
        return list;
    };
    const PdfLine NAMES{"ΕΠΩΝΥΜΟ: Χ"};
    // "a1" is raised to A1 while the raw text keeps its small letter. The Greek capital Β only
    // looks like the Latin B, so it is stored as printed and gets no training type. A protocol
    // after the language label is not collected, which is why 333/2024 is missing from its case.
    const std::vector<LayoutCase> cases = {
        {"number and category",
         {with_title({NAMES, FIRST, PROTOCOL})},
         {{"protocol_entries", entries({{"12345/2024", "B", "12345/2024 - B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}})}}},
        {"lower-case category after a blank",
         {with_title({NAMES, FIRST, {"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ ΠΡΩΤΟΚΟΛΛΟΥ:"}, {"ΑΙΤΗΣΗ 12345/2024 a1"}})},
         {{"protocol_entries", entries({{"12345/2024", "A1", "ΑΙΤΗΣΗ 12345/2024 a1", "ΜΟΤΟ"}})}}},
        {"Greek capital category has no training category",
         {with_title({NAMES, FIRST, {"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ: ΑΡ ΠΡΩΤΟΚ: 77/2023-Β"}})},
         {{"protocol_entries", entries({{"77/2023", "Β", "ΑΡ ΠΡΩΤΟΚ: 77/2023-Β", ""}})},
          {"inferred_training_type", ""}}},
        {"two protocols in order",
         {with_title({NAMES,
                      FIRST,
                      {"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ:", "111/2024 - B"},
                      {"_"},
                      {"", "222/2024 - A1"},
                      {"ΓΛΩΣΣΑ ΘΕΩΡΗΤΙΚΗΣ ΕΞΕΤΑΣΗΣ:", "ΕΛΛΗΝΙΚΑ"},
                      {"333/2024 - C"}})},
         {{"protocol_entries",
           entries({{"111/2024", "B", "111/2024 - B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}, {"222/2024", "A1", "222/2024 - A1", "ΜΟΤΟ"}})},
          {"protocol_number", "111/2024"},
          {"requested_category", "B"},
          {"protocol_raw", "111/2024 - B\n222/2024 - A1"}}},
        {"a protocol printed twice is one entry",
         {with_title({NAMES, FIRST, PROTOCOL, {"12345/2024 - B"}})},
         {{"protocol_entries", entries({{"12345/2024", "B", "12345/2024 - B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}})},
          {"protocol_raw", "12345/2024 - B\n12345/2024 - B"}}},
        {"no number: the label's value is the one entry",
         {with_title({NAMES, FIRST, {"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ:"}, {"_"}, {"ΚΑΤΗΓΟΡΙΑ B"}})},
         {{"protocol_entries", entries({{"", "B", "ΚΑΤΗΓΟΡΙΑ B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}})},
          {"protocol_raw", "ΚΑΤΗΓΟΡΙΑ B"},
          {"protocol_number", ""},
          {"requested_category", "B"}}},
        {"nothing readable in the protocol value",
         {with_title({NAMES, FIRST, EXPIRY, {"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ: ΕΚΚΡΕΜΕΙ"}})},
         {{"protocol_entries", Json::array()}, {"protocol_raw", "ΕΚΚΡΕΜΕΙ"}}},
    };
    // When a protocol is printed twice, the entries hold it once but the raw text keeps both
    // lines. A value with a category but no number still makes one entry with an empty number, and
    // one with neither makes none, though its raw text is kept.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Json data = read_dee_pdf(pdf(c.pages)).to_dict();
        for (const auto& [key, value] : c.values.items()) {
            EXPECT_EQ(data[key].dump(), value.dump()) << key;
        }
    }
}

// What counts is a value, not a printed label. Both names and the protocol make three, so a blank
// expiry date is accepted; expiry date and protocol alone make two. In the last case surname and
// expiry date make two, and the protocol label without a value adds nothing.
TEST_F(DeeReaderTest, threeOfNameNameExpiryAndProtocolAreNeeded) {
    const PdfLine LAST{"ΕΠΩΝΥΜΟ: ΠΑΠΑΔΟΠΟΥΛΟΣ"};
    const struct {
        const char* name;
        PdfPage page;
        bool accepted;
    } cases[] = {
        {"all but the expiry date", with_title({LAST, FIRST, {"ΗΜ/ΝΙΑ ΛΗΞΗΣ:"}, PROTOCOL}), true},
        {"both names missing", with_title({EXPIRY, PROTOCOL}), false},
        {"both names printed empty", with_title({{"ΕΠΩΝΥΜΟ:"}, {"ΟΝΟΜΑ:"}, EXPIRY, PROTOCOL}), false},
        {"names and expiry, no protocol", with_title({LAST, FIRST, EXPIRY}), true},
        {"only the protocol label without a value", with_title({LAST, EXPIRY, {"ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ:"}}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = failure(pdf({c.page}));
        if (c.accepted) {
            // The text after << is evaluated only when the check fails, and then there is a
            // message to show.
            EXPECT_FALSE(message) << *message;
        } else {
            // An accepted card has no message; the empty string then makes the comparison fail
            // instead of reading an optional that holds nothing.
            EXPECT_EQ(message.value_or(""), TOO_FEW);
        }
    }
}

TEST_F(DeeReaderTest, everyFailureHasItsMessage) {
    korvel::fixtures::write_standard_set(dir.path().toStdString());
    // The messages name the resolved path. For a missing file only the folder can be resolved this
    // way, because canonical() needs a path that exists; the file name is added afterwards.
    const fs::path real_dir = fs::canonical(dir.path().toStdString());
    EXPECT_EQ(failure(path("nowhere.pdf")), NOT_FOUND + (real_dir / "nowhere.pdf").string());
    // A folder exists but is not a file, so it gets the same answer as a missing path.
    EXPECT_EQ(failure(dir.path().toStdString()), NOT_FOUND + real_dir.string());
    EXPECT_EQ(failure(path("no_pages.pdf")), NO_PAGES);
    EXPECT_EQ(failure(path("scanned.pdf")), NO_TEXT);
    EXPECT_EQ(failure(path("not_dee.pdf")), NOT_RECOGNISED);
    // The title must be printed in capitals, as the portal prints it.
    EXPECT_EQ(failure(pdf({{{"Δελτίο Εκπαίδευσης Υποψηφίου Οδηγού"}, {"ΕΠΩΝΥΜΟ: Χ"}, FIRST, EXPIRY}})), NOT_RECOGNISED);
    // A page with no text on it at all.
    EXPECT_EQ(failure(pdf({{}})), NO_TEXT);

    const auto text_file = failure(path("text_file.pdf"));
    ASSERT_TRUE(text_file);
    // MuPDF's own reason is English: the user is told in Greek that the file is damaged.
    EXPECT_EQ(*text_file, CANNOT_OPEN + "το αρχείο είναι κατεστραμμένο ή δεν είναι έγκυρο PDF.");

    // Damaged files: MuPDF repairs what it can; whatever it makes of them, the answer is the
    // card's own data or one of the reader's messages.
    std::ifstream whole(path("dee_b.pdf"), std::ios::binary);
    // Reads the intact card byte by byte in binary mode, so that a cut copy is an exact beginning
    // of it.
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    const DeeData intact = read_dee_pdf(path("dee_b.pdf"));
    // The cuts run from an empty file to one that lacks just its last 200 bytes. A PDF keeps its
    // cross-reference data near the end, so even the mildest cut can force a repair.
    for (const size_t length : {size_t{0}, size_t{8}, size_t{500}, bytes.size() / 3, bytes.size() - 200}) {
        SCOPED_TRACE(length);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the reader opens the file. Truncating removes what the previous, different
        // length left behind.
        std::ofstream(path("cut.pdf"), std::ios::binary | std::ios::trunc).write(bytes.data(), length);
        try {
            DeeData data = read_dee_pdf(path("cut.pdf"));
            // The two files have different paths by nature; levelling them leaves only the card's
            // own data to compare.
            data.source_pdf = intact.source_pdf;
            EXPECT_EQ(data, intact);
        } catch (const DeeReadError& error) {
            const std::string message = error.what();
            // Which message comes depends on how much was repaired, so any of these will do. The
            // one for a missing file is not among them, since the cut file does exist.
            EXPECT_TRUE(message == NO_PAGES || message == NO_TEXT || message.starts_with(CANNOT_OPEN) ||
                        message == NOT_RECOGNISED || message == TOO_FEW)
                << message;
        }
    }
}

TEST_F(DeeReaderTest, filesPastTheReadingBoundsGiveTheCannotOpenMessage) {
    // 64 MB of text in a few hundred KB: the reading stops long before it is all unpacked.
    korvel::fixtures::write_flate_bomb_pdf(path("bomb.pdf"), std::size_t{64} << 20);
    // The limit has a reason of its own after the common beginning, so the user is not told that
    // the file is damaged.
    EXPECT_EQ(failure(path("bomb.pdf")), CANNOT_OPEN + "το περιεχόμενό του ξεπερνά τα όρια ανάγνωσης ενός ΔΕΕ.");
    // A page of 5 × 5 metres costs nothing to read as text: it is just not a card.
    korvel::fixtures::write_giant_page_pdf(path("giant.pdf"), 14400, 14400);
    // At 72 units to the inch, 14400 units are 200 inches, or 5.08 metres.
    EXPECT_EQ(failure(path("giant.pdf")), NOT_RECOGNISED);
}

// A link, a path under the home folder and a relative path must all lead to the same canonical
// file, and the record must name that file and not what was typed.
TEST_F(DeeReaderTest, pathIsResolvedBeforeReading) {
    korvel::fixtures::write_dee_pdf(path("card.pdf"), korvel::fixtures::dee_b());
    const std::string real = fs::canonical(path("card.pdf")).string();
#ifndef _WIN32
    // (mingw's std::filesystem makes no links)
    fs::create_symlink(real, path("link.pdf"));
    EXPECT_EQ(read_dee_pdf(path("link.pdf")).source_pdf, real);
#endif

#ifdef _WIN32
    const char* const home_variable = "USERPROFILE";
#else
    const char* const home_variable = "HOME";
#endif
    // Environment and current folder belong to the whole process, so both are saved before they
    // are changed and put back for the tests that follow.
    const QString old_home = qEnvironmentVariable(home_variable);
    qputenv(home_variable, dir.path().toUtf8());
    EXPECT_EQ(read_dee_pdf("~/card.pdf").source_pdf, real);
    // The home folder is expanded in the message as well, so the user sees the real place that was
    // searched.
    EXPECT_EQ(failure("~/other.pdf"), NOT_FOUND + (fs::canonical(dir.path().toStdString()) / "other.pdf").string());
    qputenv(home_variable, old_home.toUtf8());

    const QString old_cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_EQ(read_dee_pdf("card.pdf").source_pdf, real);
    QDir::setCurrent(old_cwd);
}

// Each read has its own MuPDF context, so windows and workers may read at the same time.
TEST_F(DeeReaderTest, readsInParallelThreads) {
    korvel::fixtures::write_dee_pdf(path("card.pdf"), korvel::fixtures::dee_b_a1());
    // Read once before any thread starts, so the parallel results are measured against a read that
    // had no company.
    const DeeData expected = read_dee_pdf(path("card.pdf"));
    std::vector<std::thread> threads;
    // Four threads add to this counter at once, which a plain int would not allow. Each matching
    // read adds 1, as true converts to 1.
    std::atomic<int> same{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                same += read_dee_pdf(path("card.pdf")) == expected;
            }
        });
    }
    // Joining waits for all reads before the count is checked and keeps the captured locals alive
    // while threads use them. A std::thread destroyed while still joinable would end the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads with 10 reads each make 40, so a single differing record is enough to fail.
    EXPECT_EQ(same, 40);
}

} // namespace
