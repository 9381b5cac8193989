#include "core/same_candidate.h"

#include "core/text_fold.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace korvel {

CandidateIdentity candidate_identity(std::string_view afm, std::string_view identity_document,
                                     const std::vector<std::string>& protocol_numbers) {
    CandidateIdentity identity;
    identity.afm = code_key(afm);
    identity.identity_document = code_key(identity_document);
    for (const std::string& number : protocol_numbers) {
        if (std::string key = code_key(number); !key.empty()) {
            identity.protocols.push_back(std::move(key));
        }
    }
    std::sort(identity.protocols.begin(), identity.protocols.end());
    identity.protocols.erase(std::unique(identity.protocols.begin(), identity.protocols.end()),
                             identity.protocols.end());
    return identity;
}

CandidateIdentity project_identity(const Project& project) {
    std::vector<std::string> numbers{project.student.protocol_number};
    for (const ProtocolEntry& entry : project.student.protocol_entries) {
        numbers.push_back(entry.protocol_number);
    }
    for (const TheoryProgram& program : project.theory_programs) {
        numbers.push_back(program.protocol_number);
    }
    for (const PracticeProgram& program : project.practice_programs) {
        numbers.push_back(program.protocol_number);
    }
    return candidate_identity(project.student.afm, project.student.identity_document, numbers);
}

bool same_candidate(const CandidateIdentity& a, const CandidateIdentity& b) {
    const bool same_person = !a.afm.empty() && !b.afm.empty()
                                 ? a.afm == b.afm
                                 : !a.identity_document.empty() && a.identity_document == b.identity_document;
    if (!same_person) {
        return false;
    }
    // Both sorted: one pass finds a shared number.
    auto x = a.protocols.begin();
    auto y = b.protocols.begin();
    while (x != a.protocols.end() && y != b.protocols.end()) {
        if (*x == *y) {
            return true;
        }
        *x < *y ? ++x : ++y;
    }
    return false;
}

std::vector<std::vector<std::size_t>> same_candidate_groups(const std::vector<CandidateIdentity>& identities) {
    // Only identities sharing a protocol number can be one candidate: a school's numbers are
    // nearly all different, so each is compared with a handful at most.
    std::unordered_map<std::string, std::vector<std::size_t>> by_protocol;
    for (std::size_t i = 0; i < identities.size(); ++i) {
        for (const std::string& protocol : identities[i].protocols) {
            by_protocol[protocol].push_back(i);
        }
    }
    std::vector<std::size_t> parent(identities.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&](std::size_t i) {
        while (parent[i] != i) {
            i = parent[i] = parent[parent[i]];
        }
        return i;
    };
    for (const auto& [protocol, holders] : by_protocol) {
        for (std::size_t a = 0; a < holders.size(); ++a) {
            for (std::size_t b = a + 1; b < holders.size(); ++b) {
                if (same_candidate(identities[holders[a]], identities[holders[b]])) {
                    const std::size_t ra = root(holders[a]);
                    const std::size_t rb = root(holders[b]);
                    parent[std::max(ra, rb)] = std::min(ra, rb);
                }
            }
        }
    }
    std::unordered_map<std::size_t, std::size_t> group_of_root;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < identities.size(); ++i) {
        // A group's root is its smallest index: the groups come in the order of their first.
        const auto [it, added] = group_of_root.try_emplace(root(i), groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[it->second].push_back(i);
    }
    std::erase_if(groups, [](const std::vector<std::size_t>& group) { return group.size() < 2; });
    return groups;
}

} // namespace korvel
