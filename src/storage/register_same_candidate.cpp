/*
 * Turns the rows of a register refresh into groups of files that hold one candidate, each with a
 * Greek line for the user, and then into plain lists of paths. The identities are made first and
 * handed back together with the same files: both lists run in parallel, and a group's numbers
 * index either of them.
 */
#include "storage/register_same_candidate.h"

#include "core/text_fold.h"
#include "storage/register_codec.h"

#include <algorithm>

namespace korvel {

std::vector<CandidateIdentity> register_identities(const std::vector<RegisterFile>& files) {
    std::vector<CandidateIdentity> identities;
    identities.reserve(files.size());
    for (const RegisterFile& file : files) {
        // A file with an error gets an empty identity instead of being left out, so that
        // identities[i] still belongs to files[i].
        identities.push_back(file.error.empty() ? summary_identity(file.summary) : CandidateIdentity{});
    }
    return identities;
}

std::vector<SameCandidateFiles> same_candidate_files(const std::vector<RegisterFile>& files,
                                                     const std::vector<CandidateIdentity>& identities) {
    std::vector<SameCandidateFiles> found;
    for (std::vector<std::size_t>& group : same_candidate_groups(identities)) {
        const RegisterFile& first = files[group[0]];
        // The protocol number they share, as the first file spells it.
        std::string protocol;
        // Each group must hold at least two indices, since the first two are read unchecked.
        const std::vector<std::string>& second = identities[group[1]].protocols;
        for (const RegisterProtocol& p : first.summary.protocols) {
            // The search holds only while an identity's protocols are sorted and in the form
            // code_key gives. With no match the text ends at the candidate's name.
            if (std::binary_search(second.begin(), second.end(), code_key(p.protocol_number))) {
                protocol = p.protocol_number;
                break;
            }
        }
        std::string text = "Ίδιος υποψήφιος σε " + std::to_string(group.size()) +
                           " αρχεία (κρατήστε ένα): " + file_candidate_name(first);
        if (!protocol.empty()) {
            text += ", " + protocol;
        }
        found.push_back({std::move(group), std::move(text)});
    }
    return found;
}

SameCandidateSources same_candidate_sources(const std::vector<RegisterFile>& files,
                                            const std::vector<SameCandidateFiles>& same) {
    SameCandidateSources sources;
    sources.reserve(same.size());
    for (const SameCandidateFiles& group : same) {
        std::vector<std::string>& paths = sources.emplace_back();
        for (const std::size_t i : group.files) {
            paths.push_back(files[i].path);
        }
    }
    return sources;
}

} // namespace korvel
