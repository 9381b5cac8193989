// One candidate in two project files: the same person (ΑΦΜ, else identity document) with one
// protocol number in both, however the papers are typed; groups of copies.
#include "core/same_candidate.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// When both sides have a tax number it decides, and a shared document can't outweigh two different
// numbers. If either lacks one, the documents are compared. In both cases a common protocol is
// needed as well.
TEST(SameCandidate, PersonAndProtocolTable) {
    struct Case {
        const char* name;
        CandidateIdentity a;
        CandidateIdentity b;
        bool same;
    };
    const auto id = [](const char* afm, const char* document, std::vector<std::string> protocols) {
        return candidate_identity(afm, document, protocols);
    };
    // Identities are built through candidate_identity, so differences in typing are gone before
    // the comparison: "ak-123456" and "ΑΚ 123456" come to the same key. In the last case an empty
    // protocol text doesn't count as a protocol.
    const std::vector<Case> cases = {
        {"same tax number and protocol", id("123456789", "", {"111/2025"}), id("123456789", "", {"111/2025"}), true},
        {"same tax number, spaces typed", id("123 456 789", "", {"111/2025"}), id("123456789", "", {"111/2025"}), true},
        {"one protocol of two shared", id("123456789", "", {"111/2025", "222/2025"}), id("123456789", "", {"222/2025"}),
         true},
        {"same tax number, other protocols", id("123456789", "", {"111/2025"}), id("123456789", "", {"333/2025"}),
         false},
        {"other tax numbers, same document", id("123456789", "ΑΚ 123456", {"111/2025"}),
         id("987654321", "ΑΚ 123456", {"111/2025"}), false},
        {"no tax numbers, same document in Latin look-alikes", id("", "ΑΚ 123456", {"111/2025"}),
         id("", "ak-123456", {"111/2025"}), true},
        {"one tax number missing: the document decides", id("123456789", "ΑΚ 123456", {"111/2025"}),
         id("", "ΑΚ123456", {"111/2025"}), true},
        {"one tax number missing, other documents", id("123456789", "ΑΚ 123456", {"111/2025"}),
         id("", "ΑΚ 654321", {"111/2025"}), false},
        {"nothing to tell them by", id("", "", {"111/2025"}), id("", "", {"111/2025"}), false},
        {"no protocol", id("123456789", "", {}), id("123456789", "", {""}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(same_candidate(c.a, c.b), c.same);
        // The answer must not depend on which file comes first, so each pair is also tried in
        // reverse.
        EXPECT_EQ(same_candidate(c.b, c.a), c.same);
    }
}

// Protocols are gathered from the student, then the theory programs, then the practice programs.
// The tax number is trimmed, and the document loses its inner space.
TEST(SameCandidate, ProjectIdentityTakesEveryProgramsProtocol) {
    Project project;
    project.student.afm = " 123456789 ";
    project.student.identity_document = "ΑΚ 123456";
    project.student.protocol_number = "111/2025";
    project.theory_programs.push_back(TheoryProgram::make("222/2025", "A"));
    PracticeProgram practice;
    practice.protocol_number = "333/2025";
    project.practice_programs.push_back(practice);
    const CandidateIdentity identity = project_identity(project);
    EXPECT_EQ(identity.afm, "123456789");
    EXPECT_EQ(identity.identity_document, "ΑΚ123456");
    EXPECT_EQ(identity.protocols, (std::vector<std::string>{"111/2025", "222/2025", "333/2025"}));
}

TEST(SameCandidate, GroupsJoinCopiesOfCopiesAndLeaveOthersAlone) {
    const std::vector<CandidateIdentity> identities = {
        candidate_identity("1", "", {"111/2025"}),             // 0: the candidate
        candidate_identity("2", "", {"222/2025"}),             // 1: another
        candidate_identity("", "", {"111/2025"}),              // 2: nothing to tell her by
        candidate_identity("1", "", {"111/2025", "444/2025"}), // 3: her copy with a second protocol
        candidate_identity("1", "", {"444/2025"}),             // 4: a copy of the copy's second
        candidate_identity("2", "", {"222/2025"}),             // 5: the other's copy
    };
    // Matching carries over: 0 and 4 have no protocol in common, but both match 3 (111/2025 with
    // 0, 444/2025 with 4), so all three form one group. Number 2 shares 111/2025 yet has neither
    // tax number nor document, and a candidate without a copy is left out of the result.
    EXPECT_EQ(same_candidate_groups(identities), (std::vector<std::vector<std::size_t>>{{0, 3, 4}, {1, 5}}));
    EXPECT_TRUE(same_candidate_groups({}).empty());
}

} // namespace
} // namespace korvel
