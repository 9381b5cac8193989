// The register's declaration states, derived from a project's registry as the declaration buttons
// derive theirs: none, current, stale, certified, uploaded, missing.
#include "exporter/document_registry.h"
#include "exporter/register_declarations.h"
#include "unit/storage/storage_fixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <gtest/gtest.h>

using namespace korvel;

namespace {

// No practice programs are set, yet the tests expect a practice row for both protocols after the
// two theory rows.
Project project_with_two_protocols() {
    Project project;
    project.student.last_name = "Παπαδοπούλου";
    project.student.first_name = "Ελένη";
    TheoryLesson lesson;
    lesson.date = "03/02/2025";
    lesson.start = "08:00";
    lesson.end = "08:45";
    // The lesson is copied into each program, so a later edit of one program's lesson leaves the
    // other's as it was.
    project.theory_programs = {
        TheoryProgram::make("111/2025", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {lesson}),
        TheoryProgram::make("222/2025", "A1", "", "ΜΟΤΟ", "", true, {lesson}),
    };
    return project;
}

// Gives the tests a project whose registry they fill step by step with record(), and reads the
// outcome through states(). The registry lives in the project as JSON, so nothing has to be passed
// between the two besides the project itself.
class RegisterDeclarationsTest : public DataFolderTest {
protected:
    // Records the declaration of one descriptor as the export does, with a workflow status.
    void record(Project& project, std::string_view type, std::size_t index, const std::string& workflow = {}) {
        GeneratedDocumentRegistry registry = GeneratedDocumentRegistry::from_json(project.generated_documents);
        // The descriptor is taken from the project as it stands now, so a lesson edited afterwards
        // no longer agrees with what was recorded. Index 0 is protocol 111/2025 and index 1 is
        // 222/2025.
        const DocumentDescriptor d = document_descriptors(project, type).at(index);
        const QString pdf = QDir(work.path()).filePath(QString::fromStdString(d.key) + QStringLiteral(".pdf"));
        // A file has to exist on disk, because a record whose file is gone is reported as missing.
        write_file(pdf, QByteArrayLiteral("%PDF-1.4\n%%EOF\n"));
        RecordedDocument recorded = record_generated_document(registry, pdf, type, d.project, d.key, d.protocol_number,
                                                              d.category, QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        // The export's record carries no status from the caller, so a copy is given one and
        // recorded again under the same type. Without a status the state comes out as "current".
        if (!workflow.empty()) {
            GeneratedDocumentRecord entry = recorded.record;
            entry.workflow_status = workflow;
            registry.record(type, entry);
        }
        // The registry above is a separate object read from the JSON; without this write the
        // project would not know of the new record.
        project.generated_documents = registry.to_json();
    }

    // Makes one short text per declaration, such as "theory B none", so a whole project's states
    // compare as a single list in order.
    static std::vector<std::string> states(const Project& project) {
        std::vector<std::string> result;
        for (const RegisterDeclaration& d : register_declarations(project)) {
            result.push_back(d.document_type + " " + d.category + " " + d.state);
        }
        return result;
    }

    QTemporaryDir work;
};

} // namespace

TEST_F(RegisterDeclarationsTest, StatesFromTheRegistry) {
    Project project = project_with_two_protocols();
    EXPECT_EQ(states(project),
              (std::vector<std::string>{"theory B none", "theory A1 none", "practice B none", "practice A1 none"}));

    record(project, THEORY_DOCUMENT, 0);
    record(project, THEORY_DOCUMENT, 1, "certified");
    EXPECT_EQ(states(project), (std::vector<std::string>{"theory B current", "theory A1 certified", "practice B none",
                                                         "practice A1 none"}));

    // Recording the same declaration again with a status moves it from "current" to "uploaded".
    record(project, THEORY_DOCUMENT, 0, "uploaded");
    // An edit of protocol 2's lessons makes only its declaration stale, certified or not.
    project.theory_programs[1].lessons[0].end = "08:50";
    // The edit outweighs the status: A1 was certified and is now stale, while B keeps "uploaded".
    EXPECT_EQ(states(project), (std::vector<std::string>{"theory B uploaded", "theory A1 stale", "practice B none",
                                                         "practice A1 none"}));

    // The stored copy of protocol 1's declaration deleted.
    const auto registry = GeneratedDocumentRegistry::from_json(project.generated_documents);
    // A reference into the registry, which therefore has to stay alive as long as the records and
    // the iterator are used.
    const auto& records = registry.records(THEORY_DOCUMENT);
    const auto first = std::find_if(records.begin(), records.end(),
                                    [](const GeneratedDocumentRecord& r) { return r.protocol_number == "111/2025"; });
    // Stops the test here if the record is absent, before the iterator is dereferenced.
    ASSERT_NE(first, records.end());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(first->path)));
    // A missing file outweighs the "uploaded" status that is still in the record.
    EXPECT_EQ(states(project)[0], "theory B missing");
    RegisterSummary summary;
    summary.declarations = register_declarations(project);
    // The summary follows the order of the declarations and joins them with "; ", with none after
    // the last.
    EXPECT_EQ(summary.declarations_text(),
              "Θεωρητικά B: το αρχείο δεν βρέθηκε; Θεωρητικά A1: χρειάζεται νέα δημιουργία; "
              "Πρακτικά B: δεν έχει δημιουργηθεί; Πρακτικά A1: δεν έχει δημιουργηθεί");
}
