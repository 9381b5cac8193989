// The registry of generated declarations: keys, descriptors, file names, the states of a
// document, the two buttons, loading older files and recording.
#include "exporter/document_registry.h"
#include "storage/fingerprint.h"
#include "storage/storage_error.h"
#include "storage/stored_files.h"
#include "unit/storage/storage_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <gtest/gtest.h>

using namespace korvel;

namespace {

// The id and the hours are fixed, so rows differ by date and times alone.
TheoryLesson theory_row(std::string date, std::string start, std::string end) {
    TheoryLesson lesson;
    lesson.date = std::move(date);
    lesson.start = std::move(start);
    lesson.end = std::move(end);
    lesson.hours = "1";
    lesson.lesson_id = 1;
    return lesson;
}

// The last name goes into the proposed file name and the document code into the name of the stored
// copy, which is why both are set.
Project two_protocol_project() {
    Project project;
    project.school.school_name = "Σχολή Οδηγών";
    project.student.last_name = "Παπαδόπουλος";
    project.student.first_name = "Γιώργος";
    project.student.document_code = "DEE-1";
    project.theory_programs = {
        TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true,
                            {theory_row("01/02/2025", "08:00", "08:45")}),
        TheoryProgram::make("222/2024", "A1", "", "ΜΟΤΟ", "", true, {theory_row("02/02/2025", "09:00", "09:45")}),
    };
    return project;
}

// Keeps the first program unchanged, so its key and content equal those of the first document of
// the larger project, and records made for one can be tried against the other.
Project one_protocol_project() {
    Project project = two_protocol_project();
    project.theory_programs.resize(1);
    return project;
}

// Joins three things the tests share: a work folder for freshly written files, a registry held in
// memory, and a fixed clock. Tests usually record documents first, then change the project, the
// registry or a file, and ask for the states again.
class RegistryTest : public DataFolderTest {
protected:
    // The default body has a PDF header and end mark, which recording accepts; tests pass another
    // body to get a file that is refused or that no longer matches its record.
    QString write_pdf(const QString& name, const QByteArray& body = QByteArrayLiteral("%PDF-1.4\nbody\n%%EOF\n")) {
        const QString path = QDir(work.path()).filePath(name);
        write_file(path, body);
        return path;
    }

    // Generates and records every theory declaration of the project, as the export does.
    void record_all(const Project& project, std::string_view type = THEORY_DOCUMENT) {
        for (const DocumentDescriptor& d : document_descriptors(project, type)) {
            // Naming the file after the key keeps the documents of one project from overwriting
            // each other in the work folder.
            const QString written = write_pdf(QString::fromStdString(d.key) + QStringLiteral(".pdf"));
            // The narrowed project is passed, not the whole one: its fingerprint is what the
            // states are later compared with.
            record_generated_document(registry, written, type, d.project, d.key, d.protocol_number, d.category, now);
        }
    }

    // Descriptors are built anew from the given project, so an edited project is compared with the
    // records made before the edit. The closing false says that no practice rule is broken.
    std::vector<DocumentState> states(const Project& project, std::string_view type = THEORY_DOCUMENT) {
        return listed_document_states(registry, type, document_descriptors(project, type), false);
    }

    DocumentButtonView button(const Project& project, std::string_view type = THEORY_DOCUMENT) {
        // The registry is asked separately whether it has records, because a record that matches
        // no document yields no state of its own but still changes the button.
        return document_button_view(type, states(project, type), registry.has_records(type));
    }

    QTemporaryDir work;
    GeneratedDocumentRegistry registry;
    // A fixed time makes the recorded timestamp predictable, here "2025-03-04T09:05:07".
    QDateTime now{QDate(2025, 3, 4), QTime(9, 5, 7)};
};

} // namespace

TEST(DocumentKey, HashesTheNormalisedProtocolOrCategoryAndPosition) {
    DocumentProject doc;
    doc.student.protocol_number = "111/2024";
    // The literal pins the hash. Records are found by this key, so a change in how it is built
    // would leave earlier ones unmatched.
    EXPECT_EQ(document_key(doc), "F61EDE89723878B54BF8");
    // A protocol number keeps the key whatever the position and category.
    doc.student.requested_category = "A1";
    EXPECT_EQ(document_key(doc, 3), "F61EDE89723878B54BF8");
    doc.student.protocol_number = "  αβ \t 12 ";
    EXPECT_EQ(document_key(doc), "9A79E7DBE744A0C8E97D"); // "PROTOCOL:ΑΒ 12"

    DocumentProject no_protocol;
    no_protocol.student.requested_category = " b ";
    // Without a protocol number the key rests on the category and the position, so the same
    // category at positions 0 and 1 gives two keys.
    EXPECT_EQ(document_key(no_protocol, 0), "CEACFBFFFEED2426E27F");
    EXPECT_EQ(document_key(no_protocol, 1), "FD6191DB7DB210DC4753");
}

TEST(DocumentDescriptors, LabelsKeysAndProposedFileNames) {
    Project project = two_protocol_project();
    const auto theory = document_descriptors(project, THEORY_DOCUMENT);
    ASSERT_EQ(theory.size(), 2u);
    EXPECT_EQ(theory[0].label, "B — Πρωτόκολλο 111/2024");
    EXPECT_EQ(theory[1].category, "A1");
    EXPECT_EQ(theory[1].project.theory_programs.size(), 1u);
    // The slash of the protocol number cannot stand in a file name and becomes an underscore.
    EXPECT_EQ(declaration_filename(theory[0], THEORY_DOCUMENT), "Παπαδόπουλος_111_2024_B_ΘΕΩΡΗΤΙΚΑ.pdf");

    // Two requests without protocol numbers and with the same category: keys differ through
    // their positions, and so do their names.
    project.theory_programs = {TheoryProgram::make("", "B"), TheoryProgram::make("", "B")};
    project.student.last_name = " Νίκου. ";
    // The project has no practice programs, so the two practice documents follow from its theory
    // programs.
    const auto unnumbered = document_descriptors(project, PRACTICE_DOCUMENT);
    ASSERT_EQ(unnumbered.size(), 2u);
    EXPECT_NE(unnumbered[0].key, unnumbered[1].key);
    EXPECT_EQ(unnumbered[0].label, "B");
    // The first six characters of the key stand in for the missing protocol number, which keeps
    // the two names apart. The spaces and the final dot of the last name are dropped.
    EXPECT_EQ(declaration_filename(unnumbered[1], PRACTICE_DOCUMENT),
              "Νίκου_ΑΙΤΗΜΑ_" + unnumbered[1].key.substr(0, 6) + "_B_ΠΡΑΚΤΙΚΑ.pdf");

    // No category at all: the training category, else the request's position.
    project.theory_programs = {TheoryProgram::make("", "", "", "ΜΟΤΟ"), TheoryProgram::make()};
    project.student.last_name.clear();
    const auto fallback = document_descriptors(project, THEORY_DOCUMENT);
    EXPECT_EQ(fallback[0].label, "ΜΟΤΟ");
    // The number shown is the position counted from one, so the second request reads 2.
    EXPECT_EQ(fallback[1].label, "Αίτημα 2");
    // With neither a last name nor a category, fixed words fill both places and the name keeps its
    // shape.
    EXPECT_EQ(declaration_filename(fallback[1], THEORY_DOCUMENT),
              "ΥΠΟΨΗΦΙΟΣ_ΑΙΤΗΜΑ_" + fallback[1].key.substr(0, 6) + "_ΚΑΤΗΓΟΡΙΑ_ΘΕΩΡΗΤΙΚΑ.pdf");
}

TEST_F(RegistryTest, StateTable) {
    const Project project = one_protocol_project();
    record_all(project);
    const DocumentDescriptor d = document_descriptors(project, THEORY_DOCUMENT).front();
    // A copy, so the cases can spoil it without touching the registry. The lookup must succeed,
    // which holds because the document was just recorded.
    const GeneratedDocumentRecord recorded = *registry.find(THEORY_DOCUMENT, d.key);

    DocumentProject changed = d.project;
    // Five minutes more on one lesson is enough to change the fingerprint.
    changed.theory_programs[0].lessons[0].end = "08:50";
    DocumentProject moved_source = d.project;
    // Where the source PDF lies is not part of the fingerprint, so moving it must not make a
    // document stale.
    moved_source.student.source_pdf = "/elsewhere/dee.pdf";

    // Holds a proper PDF body under another extension: the name alone makes it count as missing,
    // even without verification.
    const QString text_copy = write_pdf(QStringLiteral("copy.txt"));
    const QString bad_header = write_pdf(QStringLiteral("bad.pdf"), QByteArrayLiteral("<html>"));
    // Has a valid header, so nothing but the comparison of its hash can tell it from the recorded
    // file.
    const QString other_bytes = write_pdf(QStringLiteral("other.pdf"), QByteArrayLiteral("%PDF-1.4\nother\n"));

    struct Case {
        const char* name;
        std::function<void(GeneratedDocumentRecord&)> edit;
        // Points at a project declared above, which has to outlive the table.
        const DocumentProject* project;
        bool verify;
        DocumentState expected;
    };
    // The cases fix which finding wins. No path means no document, and an unusable file is
    // missing. A stored mark of alteration comes before staleness. The bytes are looked at just
    // when verification is asked for, so the same foreign file is ready without it and altered
    // with it.
    const std::vector<Case> cases = {
        {"current", [](auto&) {}, &d.project, true, DocumentState::Ready},
        {"source copy moved", [](auto&) {}, &moved_source, true, DocumentState::Ready},
        {"empty path", [](auto& r) { r.path.clear(); }, &d.project, true, DocumentState::None},
        {"no such file", [](auto& r) { r.path += "x"; }, &d.project, false, DocumentState::Missing},
        {"not a pdf name", [&](auto& r) { r.path = text_copy.toStdString(); }, &d.project, false,
         DocumentState::Missing},
        {"marked altered", [](auto& r) { r.integrity_error = "altered"; }, &d.project, false, DocumentState::Altered},
        {"marked altered and stale", [](auto& r) { r.integrity_error = "altered"; }, &changed, false,
         DocumentState::Altered},
        {"project changed", [](auto&) {}, &changed, true, DocumentState::Stale},
        {"other bytes, not verified", [&](auto& r) { r.path = other_bytes.toStdString(); }, &d.project, false,
         DocumentState::Ready},
        {"other bytes, verified", [&](auto& r) { r.path = other_bytes.toStdString(); }, &d.project, true,
         DocumentState::Altered},
        {"no PDF header, verified", [&](auto& r) { r.path = bad_header.toStdString(); }, &d.project, true,
         DocumentState::Altered},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so one edit does not leak into the next.
        GeneratedDocumentRecord record = recorded;
        c.edit(record);
        // Names are compared instead of enum values so that a failure prints readable words.
        EXPECT_EQ(document_state_name(decide_document_state(&record, *c.project, THEORY_DOCUMENT, c.verify)),
                  document_state_name(c.expected))
            << c.name;
    }
    EXPECT_EQ(decide_document_state(nullptr, d.project, THEORY_DOCUMENT, true), DocumentState::None);
    // The other document type has its own fingerprint: a theory record is stale as practice.
    EXPECT_EQ(decide_document_state(&recorded, d.project, PRACTICE_DOCUMENT), DocumentState::Stale);
    // A current practice document whose lessons now break the rules lists as invalid.
    EXPECT_EQ(listed_document_states(registry, THEORY_DOCUMENT, {d}, true).front(), DocumentState::Ready);
}

TEST_F(RegistryTest, PracticeDocumentsTurnInvalidWhileTheCheckFails) {
    Project project = one_protocol_project();
    project.practice_programs = {PracticeProgram{"111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", {}}};
    // A row with a vehicle and nothing else is neither empty nor complete, which is what makes the
    // check report errors.
    PracticeLesson partly_filled;
    partly_filled.vehicle = "ΙΡΧ-1234";
    project.practice_programs[0].lessons = {partly_filled};
    // Recorded with the faulty row already in place, so the fingerprint is current and the invalid
    // state below can come from the failing check alone.
    record_all(project, PRACTICE_DOCUMENT);
    const auto errors = practice_document_errors(project);
    ASSERT_FALSE(errors.empty());
    const auto descriptors = document_descriptors(project, PRACTICE_DOCUMENT);
    // The errors are found once for the whole project and handed over as a flag; the listing does
    // not run the check itself.
    const auto listed = listed_document_states(registry, PRACTICE_DOCUMENT, descriptors, !errors.empty());
    EXPECT_EQ(listed, std::vector<DocumentState>{DocumentState::Invalid});
    const DocumentButtonView view = document_button_view(PRACTICE_DOCUMENT, listed, true);
    EXPECT_EQ(view.text, "Δήλωση Πρακτικών ⚠");
    EXPECT_EQ(document_status_view(DocumentState::Invalid).text, "Υπάρχει παράβαση στους ελέγχους");
}

TEST_F(RegistryTest, ButtonCaptionsCountsAndMarks) {
    const Project two = two_protocol_project();
    // Nothing generated: plural caption alone, disabled.
    DocumentButtonView view = button(two);
    // With no records the caption has neither a count nor a mark, and its number follows the
    // documents the project would have.
    EXPECT_EQ(view.text, "Δηλώσεις Θεωρητικών");
    EXPECT_EQ(view.style, DocumentButtonStyle::Plain);
    EXPECT_FALSE(view.enabled);
    EXPECT_EQ(button(one_protocol_project()).text, "Δήλωση Θεωρητικών");

    record_all(two);
    view = button(two);
    EXPECT_EQ(view.text, "Δηλώσεις Θεωρητικών 2/2 ✓");
    EXPECT_EQ(view.style, DocumentButtonStyle::Ready);
    EXPECT_TRUE(view.enabled);
    // Theory records have no effect on the practice button.
    EXPECT_EQ(button(two, PRACTICE_DOCUMENT).text, "Δηλώσεις Πρακτικών");

    // A lesson end time changed in protocol 2 makes only that document stale.
    Project edited = two;
    edited.theory_programs[1].lessons[0].end = "09:50";
    // Fingerprints are taken per narrowed project, so an edit in the second protocol leaves the
    // first document ready.
    EXPECT_EQ(states(edited), (std::vector<DocumentState>{DocumentState::Ready, DocumentState::Stale}));
    view = button(edited);
    // The first figure counts the ready documents, so one stale document out of two gives 1/2 and
    // a warning, yet the button stays enabled.
    EXPECT_EQ(view.text, "Δηλώσεις Θεωρητικών 1/2 ⚠");
    EXPECT_EQ(view.style, DocumentButtonStyle::Warning);
    EXPECT_TRUE(view.enabled);

    // With one protocol the singular caption carries no count.
    registry.clear();
    record_all(one_protocol_project());
    EXPECT_EQ(button(one_protocol_project()).text, "Δήλωση Θεωρητικών ✓");
}

TEST_F(RegistryTest, LegacyRecordsCountOnlyWithOneDocument) {
    const Project one = one_protocol_project();
    record_all(one);
    Json file = registry.to_json();
    // Taking the key out of the written form produces a record as files without keys hold it.
    file["theory"][0].erase("document_key");
    registry = GeneratedDocumentRegistry::from_json(file);
    ASSERT_EQ(registry.records(THEORY_DOCUMENT).front().document_key, "");

    EXPECT_EQ(button(one).text, "Δήλωση Θεωρητικών ✓");
    const std::string key = document_descriptors(one, THEORY_DOCUMENT).front().key;
    // A plain lookup passes over a record without a key; the caller has to allow it through the
    // third argument.
    EXPECT_EQ(registry.find(THEORY_DOCUMENT, key), nullptr);
    EXPECT_NE(registry.find(THEORY_DOCUMENT, key, true), nullptr);

    // The same record is ignored once the project has two protocols, yet it is a record.
    const DocumentButtonView view = button(two_protocol_project());
    // No document matches, but a record exists, so the button warns with 0/2 where an empty
    // registry would show the plain caption.
    EXPECT_EQ(view.text, "Δηλώσεις Θεωρητικών 0/2 ⚠");
    EXPECT_EQ(view.style, DocumentButtonStyle::Warning);

    // Recording the document by key keeps the legacy record beside the new one.
    record_all(one);
    // The new record has a key and the legacy one does not, so it is added, not swapped in.
    // Recording again finds its own key and replaces that one, and the count stays at 2.
    EXPECT_EQ(registry.records(THEORY_DOCUMENT).size(), 2u);
    record_all(one);
    EXPECT_EQ(registry.records(THEORY_DOCUMENT).size(), 2u);
}

TEST_F(RegistryTest, HandEditedCopyShowsCurrentUntilOpenedThenAlteredAfterSaveAndReopen) {
    const Project project = two_protocol_project();
    record_all(project);
    const auto descriptors = document_descriptors(project, THEORY_DOCUMENT);
    const DocumentDescriptor& second = descriptors[1];
    // This is the path of the stored copy, not of the file first written to the work folder.
    const QString stored = QString::fromStdString(registry.find(THEORY_DOCUMENT, second.key)->path);
    {
        QFile file(stored);
        // Appending leaves the PDF header intact; what changes is the content that the recorded
        // hash covers.
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("% edited by hand\n");
    }
    // Listing the states does not read the file contents, so the edit goes unnoticed at this
    // point.
    EXPECT_EQ(button(project).text, "Δηλώσεις Θεωρητικών 2/2 ✓");

    // Opening verifies the file; the window then marks the record.
    DocumentStateResult opened = generated_document_state(registry, THEORY_DOCUMENT, second.key, second.project, true);
    ASSERT_EQ(opened.state, DocumentState::Altered);
    // Asking for the state does not write the mark; the caller has to, and until then the button
    // would keep showing 2/2.
    registry.find(THEORY_DOCUMENT, second.key)->integrity_error = "altered";
    EXPECT_EQ(button(project).text, "Δηλώσεις Θεωρητικών 1/2 ⚠");

    // Saved with the project and read back, the mark stays.
    Project saved = project;
    saved.generated_documents = registry.to_json();
    // Goes through text and back as a saved file does, so a mark lost in writing or reading would
    // show.
    const Project reopened = Project::from_json(Json::parse(saved.to_json().dump()));
    registry = GeneratedDocumentRegistry::from_json(reopened.generated_documents);
    EXPECT_EQ(registry.find(THEORY_DOCUMENT, second.key)->integrity_error, "altered");
    // The listing does not verify files, so the altered state here comes from the stored mark.
    EXPECT_EQ(states(reopened), (std::vector<DocumentState>{DocumentState::Ready, DocumentState::Altered}));

    // A fresh generation clears the mark.
    record_all(project);
    // The new record replaces the marked one under the same key and starts without marks.
    EXPECT_EQ(registry.find(THEORY_DOCUMENT, second.key)->integrity_error, "");
    EXPECT_EQ(button(project).text, "Δηλώσεις Θεωρητικών 2/2 ✓");
}

TEST_F(RegistryTest, DeletedStoredCopyIsMissing) {
    const Project project = one_protocol_project();
    record_all(project);
    const DocumentDescriptor d = document_descriptors(project, THEORY_DOCUMENT).front();
    // The record points at the stored copy, so that is the file to delete; the one in the work
    // folder has no part in the state.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(registry.find(THEORY_DOCUMENT, d.key)->path)));
    EXPECT_EQ(generated_document_state(registry, THEORY_DOCUMENT, d.key, d.project).state, DocumentState::Missing);
    // Verification does not turn a missing file into an altered one, as there is nothing to
    // compare.
    EXPECT_EQ(generated_document_state(registry, THEORY_DOCUMENT, d.key, d.project, true).state,
              DocumentState::Missing);
    EXPECT_EQ(button(project).text, "Δήλωση Θεωρητικών ⚠");
}

TEST_F(RegistryTest, RecordingStoresHashesFingerprintsAndReplacesTheSameKey) {
    const Project project = two_protocol_project();
    const DocumentDescriptor d = document_descriptors(project, THEORY_DOCUMENT)[1];
    const QString written = write_pdf(QStringLiteral("Δήλωση.pdf"));
    const RecordedDocument recorded = record_generated_document(registry, written, THEORY_DOCUMENT, d.project, d.key,
                                                                d.protocol_number, d.category, now);

    EXPECT_TRUE(recorded.stored_path.startsWith(generated_documents_dir()));
    // The stored name is built from the document code, protocol number, category and type,
    // whatever the written file was called; that name is kept apart as the original one.
    EXPECT_EQ(QFileInfo(recorded.stored_path).fileName(), QStringLiteral("DEE-1_222_2024_A1_theory.pdf"));
    const GeneratedDocumentRecord& r = recorded.record;
    EXPECT_EQ(r.document_key, d.key);
    EXPECT_EQ(r.protocol_number, "222/2024");
    EXPECT_EQ(r.category, "A1");
    EXPECT_EQ(r.path, recorded.stored_path.toStdString());
    EXPECT_EQ(r.sha256, file_sha256(written));
    // Taken from the narrowed project and the document type, so the same project has another
    // fingerprint as a practice document.
    EXPECT_EQ(r.project_fingerprint, generated_document_fingerprint(d.project, THEORY_DOCUMENT));
    EXPECT_EQ(r.generated_at, "2025-03-04T09:05:07");
    EXPECT_EQ(r.original_name, "Δήλωση.pdf");
    EXPECT_EQ(r.to_json().dump(), Json::parse(r.to_json().dump()).dump());
    // An empty mark is left out of the written form.
    EXPECT_FALSE(r.to_json().contains("integrity_error"));

    // The lookup gives access to the record itself, so this changes the registry and sets up a
    // mark that the replacement must lose.
    registry.find(THEORY_DOCUMENT, d.key)->workflow_status = "uploaded";
    // One minute later, so the timestamp shows that the second record took the place of the first.
    now = now.addSecs(60);
    record_generated_document(registry, written, THEORY_DOCUMENT, d.project, d.key, d.protocol_number, d.category, now);
    ASSERT_EQ(registry.records(THEORY_DOCUMENT).size(), 1u);
    EXPECT_EQ(registry.records(THEORY_DOCUMENT)[0].workflow_status, ""); // a replacement carries no marks
    EXPECT_EQ(registry.records(THEORY_DOCUMENT)[0].generated_at, "2025-03-04T09:06:07");

    // A failed store changes nothing.
    const QString not_pdf = write_pdf(QStringLiteral("fake.pdf"), QByteArrayLiteral("hello"));
    const GeneratedDocumentRegistry before = registry;
    // The key is new to the registry, so a record added before the failure would make the
    // comparison below differ.
    EXPECT_THROW(record_generated_document(registry, not_pdf, THEORY_DOCUMENT, d.project, "OTHER", "", "", now),
                 StorageError);
    EXPECT_EQ(registry, before);
}

TEST(GeneratedDocumentRegistry, ReadsEveryFormFilesHaveHeld) {
    // Theory holds a single record directly, practice an object of named members. Of the four
    // practice members two survive: "b" has an empty path and "c" is not a record.
    const Json file = Json::parse(R"({
        "theory": {"path": "/old/theory.pdf", "sha256": "AB", "generated_at": 20240101, "flag": true},
        "practice": {"a": {"path": "/p1.pdf", "document_key": "K1"}, "b": {"path": ""}, "c": "text",
                     "d": {"path": "/p2.pdf", "note": "kept", "list": [1]}}
    })");
    const GeneratedDocumentRegistry registry = GeneratedDocumentRegistry::from_json(file);
    ASSERT_EQ(registry.records(THEORY_DOCUMENT).size(), 1u);
    const GeneratedDocumentRecord& oldest = registry.records(THEORY_DOCUMENT)[0];
    EXPECT_EQ(oldest.path, "/old/theory.pdf");
    // A number is accepted for the time and turned into text.
    EXPECT_EQ(oldest.generated_at, "20240101");
    EXPECT_TRUE(oldest.other.empty()); // a yes/no value is not taken
    ASSERT_EQ(registry.records(PRACTICE_DOCUMENT).size(), 2u);
    EXPECT_EQ(registry.records(PRACTICE_DOCUMENT)[0].document_key, "K1");
    EXPECT_EQ(registry.find(PRACTICE_DOCUMENT, "K1")->path, "/p1.pdf");

    // Written back as today's lists, unknown text members kept.
    const Json written = registry.to_json();
    ASSERT_TRUE(written["practice"].is_array());
    EXPECT_EQ(written["practice"][1]["note"], "kept");
    // Reading back what was written gives an equal registry, so converting an older form loses
    // nothing the reader had taken.
    EXPECT_EQ(GeneratedDocumentRegistry::from_json(written), registry);

    // A project file keeps the older forms for this reader.
    const Project project = Project::from_json(Json{{"generated_documents", file}});
    EXPECT_EQ(GeneratedDocumentRegistry::from_json(project.generated_documents), registry);

    // Lists whose records all drop give no list; anything but a record gives an empty registry.
    const auto dropped = GeneratedDocumentRegistry::from_json(Json::parse(R"({"theory": [{"path": " "}, 3]})"));
    EXPECT_FALSE(dropped.has_records(THEORY_DOCUMENT));
    EXPECT_EQ(dropped.to_json(), Json::object());
    // A list at the top level, where an object by type is expected, is read as no records and does
    // not raise an error.
    EXPECT_FALSE(GeneratedDocumentRegistry::from_json(Json::array({1})).has_records(PRACTICE_DOCUMENT));
}

TEST(DocumentStatusView, TextsAndColours) {
    // The second argument is the workflow status, which adds its own wording to a ready document.
    EXPECT_EQ(document_status_view(DocumentState::Ready, "certified").text, "Ολοκληρώθηκε — Ψηφιακά βεβαιωμένη");
    EXPECT_EQ(document_status_view(DocumentState::Ready, "uploaded").text, "Ολοκληρώθηκε — Ανέβηκε στον μαθητή");
    // A stale document ignores the workflow status: having been uploaded does not hide that it
    // must be generated again.
    EXPECT_EQ(document_status_view(DocumentState::Stale, "uploaded").text, "Χρειάζεται νέα δημιουργία");
    EXPECT_EQ(document_status_view(DocumentState::Stale).colour, "#b45309");
    EXPECT_EQ(document_status_view(DocumentState::None).colour, "#6b7280");
    EXPECT_EQ(document_status_view(DocumentState::Altered).text, "Το αρχείο έχει τροποποιηθεί");
}
