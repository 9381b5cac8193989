// Cards read per second in one process: every readable card fixture, many times over, with
// the time split between MuPDF's text extraction and the text stage.
//
//   bench_dee_read [FIXTURE_FOLDER] [ROUNDS=100]

#include "dee/dee_reader.h"
#include "dee/pdf_text.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Processor time of this process: on a shared machine the wall clock mostly measures the
// neighbours, so both are reported.
double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Span {
    double wall = 0;
    double cpu = 0;
};

template <typename Work>
Span measure(Work work) {
    const double wall = wall_seconds();
    const double cpu = cpu_seconds();
    work();
    return {wall_seconds() - wall, cpu_seconds() - cpu};
}

void report(const char* what, const Span& span, double reads) {
    std::printf("%-18s %8.1f files/s wall (%.3f ms per file), %8.1f files/s processor time (%.3f ms)\n", what,
                reads / span.wall, 1000 * span.wall / reads, reads / span.cpu, 1000 * span.cpu / reads);
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string folder = argc > 1 ? argv[1] : KORVEL_BINARY_DIR "/tests/fixtures/dee";
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 100;

    std::vector<std::string> cards;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".pdf") {
            try {
                korvel::read_dee_pdf(entry.path().string());
                cards.push_back(entry.path().string());
            } catch (const korvel::DeeReadError&) {
                // Files that are refused are no measure of reading speed.
            }
        }
    }
    if (cards.empty()) {
        std::fprintf(stderr, "no readable cards in %s\n", folder.c_str());
        return 1;
    }

    std::vector<std::string> texts;
    bool all_read = true;
    const Span whole = measure([&] {
        for (int r = 0; r < rounds; ++r) {
            for (const std::string& card : cards) {
                all_read = !korvel::read_dee_pdf(card).last_name.empty() && all_read;
            }
        }
    });
    const Span extraction = measure([&] {
        for (int r = 0; r < rounds; ++r) {
            for (const std::string& card : cards) {
                texts.push_back(korvel::dee_detail::extract_pdf_text(card).text);
            }
        }
    });
    const Span parsing = measure([&] {
        for (const std::string& text : texts) {
            all_read = !korvel::parse_dee_text(text).last_name.empty() && all_read;
        }
    });
    if (!all_read) {
        std::fprintf(stderr, "a card lost its surname between rounds\n");
        return 1;
    }

    const double reads = static_cast<double>(rounds) * static_cast<double>(cards.size());
    std::printf("cards: %zu, rounds: %d, reads: %.0f\n", cards.size(), rounds, reads);
    report("read_dee_pdf", whole, reads);
    report("  text extraction", extraction, reads);
    report("  text stage", parsing, reads);
    return 0;
}
