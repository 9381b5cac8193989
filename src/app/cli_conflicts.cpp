// korvel-cli conflicts FOLDER: every double booking across the project files under the folder
// (an instructor or a vehicle in two candidates' practice lessons at overlapping times), one line
// each: the pair, then the two files. On stderr: each file or entry that could not be read and so
// was not checked ("Δεν διαβάστηκε και δεν ελέγχθηκε: PATH: REASON"), each candidate held by more
// than one file ("Ίδιος υποψήφιος σε 2 αρχεία (κρατήστε ένα): NAME, PROTOCOL	PATH	PATH"), whose
// files are one candidate to the check, then the count. Exit status: 0 when there is none, 1 when
// there are any, 2 when the folder cannot be listed or the command line is wrong.

#include "app/cli_register_scan.h"
#include "app/cli_registry.h"
#include "core/booking_conflicts.h"
#include "storage/register_same_candidate.h"

namespace {

using korvel::cli::print_error;
using korvel::cli::print_line;

int conflicts_command(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].rfind("--", 0) == 0) {
        print_error("Χρήση: korvel-cli conflicts ΦΑΚΕΛΟΣ");
        return korvel::cli::EXIT_BAD_INPUT;
    }
    korvel::RegisterRefresh refresh = korvel::cli::refresh_register_folder(args[0]);
    std::size_t unchecked = 0;
    for (const korvel::RegisterFile& file : refresh.files) {
        if (!file.error.empty()) {
            ++unchecked;
            print_error("Δεν διαβάστηκε και δεν ελέγχθηκε: " + file.path + ": " + file.error);
        }
    }
    const std::vector<korvel::SameCandidateFiles> same =
        korvel::same_candidate_files(refresh.files, korvel::register_identities(refresh.files));
    for (const korvel::SameCandidateFiles& group : same) {
        std::string line = group.text;
        for (const std::size_t i : group.files) {
            line += "\t" + refresh.files[i].path;
        }
        print_error(line);
    }
    const korvel::SameCandidateSources sources = korvel::same_candidate_sources(refresh.files, same);
    const korvel::BookingIndex index(korvel::take_register_bookings(refresh.files), sources);
    const std::vector<korvel::BookingConflict> conflicts = index.all_conflicts();
    for (const korvel::BookingConflict& conflict : conflicts) {
        print_line(korvel::conflict_pair_text(conflict) + "\t" + conflict.own->source + "\t" + conflict.other->source);
    }
    if (conflicts.empty()) {
        if (unchecked > 0) {
            // "None" holds only for what was read.
            print_error("Καμία διπλή κράτηση στα αρχεία που ελέγχθηκαν· " + std::to_string(unchecked) +
                        (unchecked == 1 ? " δεν ελέγχθηκε." : " δεν ελέγχθηκαν."));
        }
        return korvel::cli::EXIT_DONE;
    }
    print_error("Βρέθηκαν " + std::to_string(conflicts.size()) +
                (conflicts.size() == 1 ? " διπλή κράτηση." : " διπλές κρατήσεις."));
    return korvel::cli::EXIT_FAILED;
}

const korvel::cli::Registration registration("conflicts", conflicts_command);

} // namespace
