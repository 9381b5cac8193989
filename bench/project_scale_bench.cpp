// How the project commands grow with the number of programs and lessons: a project of the
// given size is built in memory (past the bounds a project file may hold, so that the work
// itself is measured) and one command's work runs once; the program prints its seconds and the
// process's peak resident memory. bench/project_scale.sh runs it for every command and size,
// one process each, and also writes the project files it gives korvel-cli:
//
//   bench_project_scale write PROGRAMS LESSONS FILE
//   bench_project_scale run COMMAND PROGRAMS LESSONS
//
// COMMAND: validate, validate-practice, fingerprint-theory, fingerprint-practice, export-theory,
// export-practice, export-xlsx, export-practice-xlsx.

#include "core/practice_rules.h"
#include "core/records.h"
#include "core/theory_rules.h"
#include "exporter/document_project.h"
#include "exporter/practice_pdf.h"
#include "exporter/theory_pdf.h"
#include "exporter/workbook_export.h"
#include "storage/fingerprint.h"
#include "unit/large_project_files.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>

namespace {

using namespace korvel;

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::size_t fingerprints(const std::vector<DocumentProject>& docs, std::string_view type) {
    std::size_t length = 0;
    for (const DocumentProject& doc : docs) {
        length += generated_document_fingerprint(doc, type).size();
    }
    return length;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "write") {
        std::ofstream(args[3], std::ios::binary)
            << test::sized_project({std::stoul(args[1]), std::stoul(args[2])}).dump();
        return 0;
    }
    if (args.size() != 4 || args[0] != "run") {
        std::fprintf(stderr, "usage: bench_project_scale write PROGRAMS LESSONS FILE | run COMMAND PROGRAMS LESSONS\n");
        return 2;
    }
    const Project project = Project::from_json(test::sized_project({std::stoul(args[2]), std::stoul(args[3])}));
    QTemporaryDir dir;
    const std::filesystem::path out = dir.path().toStdString();
    const std::map<std::string, std::function<void()>> commands = {
        {"validate", [&] { (void)validate_project(project); }},
        {"validate-practice", [&] { (void)validate_practice_project(project, true); }},
        {"fingerprint-theory", [&] { (void)fingerprints(theory_document_projects(project), "theory"); }},
        {"fingerprint-practice", [&] { (void)fingerprints(practice_document_projects(project), "practice"); }},
        {"export-theory", [&] { export_pdf(out / "out.pdf", project); }},
        {"export-practice", [&] { export_practice_pdf(out / "out.pdf", project); }},
        {"export-xlsx", [&] { export_xlsx(out / "out.xlsx", project); }},
        {"export-practice-xlsx", [&] { export_practice_xlsx(out / "out.xlsx", project); }},
    };
    const auto command = commands.find(args[1]);
    if (command == commands.end()) {
        std::fprintf(stderr, "unknown command: %s\n", args[1].c_str());
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        command->second();
    } catch (const std::exception& error) {
        // A refusal past a library's own limits is a result of the run, not a crash of the bench.
        std::fprintf(stderr, "%s refused: %s\n", args[1].c_str(), error.what());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%.3f %.0f\n", seconds, peak_rss_mb());
    return 0;
}
