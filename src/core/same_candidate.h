#pragma once

// One candidate in two project files. A copy left by "Αποθήκευση με άλλο όνομα", or the
// conflicted copy of a sync service, holds the same person with the same protocol, whatever was
// edited in either since. To the double-booking checks such files are one candidate, whose
// lessons are never compared with each other; to the user they are a duplicate to resolve.

#include "core/records.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// What tells a candidate from another, as comparison keys (code_key): papers are typed with and
// without separators, in Greek or in Latin capitals.
struct CandidateIdentity {
    std::string afm;
    std::string identity_document;
    std::vector<std::string> protocols; // sorted, without blanks or repeats
    bool operator==(const CandidateIdentity&) const = default;
};

CandidateIdentity candidate_identity(std::string_view afm, std::string_view identity_document,
                                     const std::vector<std::string>& protocol_numbers);

// The project's candidate: the student's papers and the protocol numbers of every program.
CandidateIdentity project_identity(const Project& project);

// The same person (the same ΑΦΜ; when either has none, the same identity document) holding one
// protocol number in both. Nothing to tell them by is never the same.
bool same_candidate(const CandidateIdentity& a, const CandidateIdentity& b);

// The identities that are one candidate, in groups of two or more, each group's indices in
// ascending order, the groups by their first index. A copy of a copy joins its group.
std::vector<std::vector<std::size_t>> same_candidate_groups(const std::vector<CandidateIdentity>& identities);

} // namespace korvel
