#pragma once

// The register's files that hold one candidate (same_candidate.h): a duplicate for the user to
// resolve, and one candidate to the double-booking checks.

#include "core/same_candidate.h"
#include "storage/register_index.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvel {

// The candidate of each file (unreadable ones tell nothing), in the files' order.
std::vector<CandidateIdentity> register_identities(const std::vector<RegisterFile>& files);

struct SameCandidateFiles {
    std::vector<std::size_t> files; // indices into the files, in their (path) order
    // "Ίδιος υποψήφιος σε 2 αρχεία (κρατήστε ένα): Παπαδοπούλου Ελένη, 111/2025"
    std::string text;
};

std::vector<SameCandidateFiles> same_candidate_files(const std::vector<RegisterFile>& files,
                                                     const std::vector<CandidateIdentity>& identities);

// Their paths, as the booking index takes them.
SameCandidateSources same_candidate_sources(const std::vector<RegisterFile>& files,
                                            const std::vector<SameCandidateFiles>& same);

} // namespace korvel
