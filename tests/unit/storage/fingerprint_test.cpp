/*
 * Checks that a project's data for one kind of document, theory or practice, reduces to a digest
 * that follows that data and ignores where files lie. fingerprint_payload picks the members that
 * count, canonical_json gives them one fixed text, and generated_document_fingerprint returns the
 * digest, from JSON or from a Project. The first test pins the text of an empty practice payload
 * and the second the digest of that same text, so a failure in the second alone points at the
 * hashing. The last one edits copies of one sample project.
 */
#include "core/project_file.h"
#include "storage/canonical_json.h"
#include "storage/fingerprint.h"
#include "storage/storage_error.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Mixes members that count towards a fingerprint with source_pdf and generated_documents, which
// must not. The lesson_id is a number, for the later comparison with the text "1".
Project sample_project() {
    Project p;
    p.school.school_name = "Σχολή «Άλφα»";
    p.school.school_stamp_extra = "ΑΦΜ 1\nΔΟΥ Α'";
    p.student.last_name = "Παπαδόπουλος";
    p.student.source_pdf = "/home/x/dee.pdf";
    p.student.protocol_entries = {{"111/2024", "B", "111/2024 B"}};
    TheoryLesson lesson;
    lesson.date = "10/05/2025";
    lesson.start = "08:00";
    lesson.end = "08:45";
    lesson.lesson_id = 1;
    p.theory_programs = {TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {lesson})};
    p.practice_programs = {PracticeProgram{}};
    p.generated_documents = Json::parse(R"({"theory": [{"path": "/a.pdf"}]})");
    return p;
}

} // namespace

TEST(Fingerprint, PayloadHoldsStudentLessSourceSchoolAndOneKindOfProgram) {
    const Json theory = fingerprint_payload(sample_project().to_json(), "theory");
    EXPECT_EQ(theory["fingerprint_version"], 1);
    EXPECT_FALSE(theory["student"].contains("source_pdf"));
    EXPECT_EQ(theory["student"]["protocol_entries"][0]["protocol_number"], "111/2024");
    EXPECT_EQ(theory["school"].size(), 10u);
    EXPECT_TRUE(theory.contains("theory_programs"));
    EXPECT_FALSE(theory.contains("practice_programs"));
    EXPECT_FALSE(theory.contains("generated_documents"));
    // An empty project shows the defaults: ten empty school strings, an empty student and an empty
    // list of programs. The practice payload has version 2 where the theory one has 1, so the two
    // kinds are numbered separately.
    const Json practice = fingerprint_payload(Json::object(), "practice");
    EXPECT_EQ(
        canonical_json(practice),
        R"({"document_type":"practice","fingerprint_version":2,"practice_programs":[],"school":{"school_address":"",)"
        R"("school_afm":"","school_doy":"","school_email":"","school_licences":"","school_name":"","school_owner":"",)"
        R"("school_phone":"","school_stamp_extra":"","study_director":""},"student":{}})");
    EXPECT_THROW(fingerprint_payload(Json::object(), "Theory"), StorageError);
}

TEST(Fingerprint, MatchesTheReferenceDigest) {
    // The digest Python's hashlib gives for the canonical text of the test above.
    EXPECT_EQ(generated_document_fingerprint(Json::object(), "practice"),
              "09CAF57065984F9019B27F959EFD6D36EAD52DCBB52974282384DF27062BD20E");
}

TEST(Fingerprint, StableThroughSaveAndReloadAndBlindToPlaces) {
    QTemporaryDir dir;
    const Project project = sample_project();
    const std::string theory = generated_document_fingerprint(project, "theory");
    const std::string practice = generated_document_fingerprint(project, "practice");
    EXPECT_EQ(theory.size(), 64u);
    EXPECT_NE(theory, practice);

    const QString path = dir.filePath(QStringLiteral("p.dee.json"));
    save_project(path, project);
    const Project reloaded = load_project(path);
    EXPECT_EQ(generated_document_fingerprint(reloaded, "theory"), theory);
    EXPECT_EQ(generated_document_fingerprint(reloaded, "practice"), practice);

    Project moved = project;
    moved.student.source_pdf = "/elsewhere/dee.pdf";
    moved.generated_documents = Json::object();
    EXPECT_EQ(generated_document_fingerprint(moved, "theory"), theory);

    // Moving the end from 08:45 to 08:50 changes the theory digest alone, since the practice
    // payload leaves theory_programs out.
    Project edited = project;
    edited.theory_programs[0].lessons[0].end = "08:50";
    EXPECT_NE(generated_document_fingerprint(edited, "theory"), theory);
    EXPECT_EQ(generated_document_fingerprint(edited, "practice"), practice);

    // The number 1 and the text "1" are different JSON, so changing just the type of the id gives
    // another digest.
    Project lesson_id_text = project;
    lesson_id_text.theory_programs[0].lessons[0].lesson_id = "1";
    EXPECT_NE(generated_document_fingerprint(lesson_id_text, "theory"), theory);

    Project school = project;
    school.school.school_owner = "Ιδιοκτήτης";
    EXPECT_NE(generated_document_fingerprint(school, "practice"), practice);
}
