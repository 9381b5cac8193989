#include "exporter/document_project.h"
#include "fingerprint_by_hand.h"
#include "greek_locale.h"
#include "storage/canonical_json.h"
#include "storage/fingerprint.h"

#include <gtest/gtest.h>
#include <optional>

using namespace korvel;

// The registry compares a declaration's recorded fingerprint with the project's present one, so a
// payload that differs from the defined one by a single member (an empty `protocol_raw` in the
// narrowed protocol entry, say) would show every registered declaration as out of date.
TEST(DeclarationFingerprint, NarrowedProjectsGiveTheDigestsWorkedOutByHand) {
    const Project project = Project::from_json(Json::parse(test::HAND_PROJECT_JSON));
    for (const bool greek : {false, true}) {
        std::optional<test::GreekLocale> locale;
        if (greek) {
            ASSERT_TRUE(test::greek_locale_available());
            locale.emplace();
        }
        const DocumentProject theory = theory_document_projects(project).front();
        EXPECT_EQ(canonical_json(fingerprint_payload(theory.to_json(), "theory")), test::HAND_THEORY_CANONICAL);
        EXPECT_EQ(generated_document_fingerprint(theory, "theory"), test::HAND_THEORY_DIGEST);
        EXPECT_EQ(generated_document_fingerprint(theory.to_json(), "theory"), test::HAND_THEORY_DIGEST);

        const DocumentProject practice = practice_document_projects(project).front();
        EXPECT_EQ(canonical_json(fingerprint_payload(practice.to_json(), "practice")), test::HAND_PRACTICE_CANONICAL);
        EXPECT_EQ(generated_document_fingerprint(practice, "practice"), test::HAND_PRACTICE_DIGEST);
        EXPECT_EQ(generated_document_fingerprint(practice.to_json(), "practice"), test::HAND_PRACTICE_DIGEST);
    }
}

// The narrowed project also goes to the helper and back as JSON: its one protocol entry keeps
// the two members and nothing more.
TEST(DeclarationFingerprint, NarrowedProtocolEntryKeepsItsShapeThroughJson) {
    const Project project = Project::from_json(Json::parse(test::HAND_PROJECT_JSON));
    const DocumentProject second = theory_document_projects(project).at(1);
    const Json entry = second.to_json()["student"]["protocol_entries"];
    EXPECT_EQ(entry, Json::parse(R"([{"protocol_number": "222/2025", "requested_category": "A1"}])"));
    EXPECT_EQ(second.to_json()["protocol_entries"], entry);
    const Project again = Project::from_json(second.to_json());
    EXPECT_EQ(again.to_json()["student"]["protocol_entries"], entry);
    EXPECT_EQ(generated_document_fingerprint(again, "theory"), generated_document_fingerprint(second, "theory"));
    // The whole project's entries keep their raw lines.
    EXPECT_EQ(project.to_json()["student"]["protocol_entries"][1]["protocol_raw"], "222/2025 A1");
}
