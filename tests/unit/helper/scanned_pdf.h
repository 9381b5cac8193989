#pragma once

// "Scans" pages of existing PDFs: each page is rendered to a grey image and the images are written
// as an image-only PDF, page size kept, the way a scanner or a copy printed to image delivers a
// declaration. Such a file has no text at all, so only recognition can read it.

#include <string>
#include <vector>

namespace korvel::test {

struct ScanSource {
    std::string pdf;
    int page = 0; // counting from 0
};

// Throws std::runtime_error when a source cannot be read or the output cannot be written.
void write_scanned_copy(const std::string& out, const std::vector<ScanSource>& pages, float dpi = 200);

// A theory declaration of one program written by the exporter, for the given candidate.
void write_theory_declaration(const std::string& out, const std::string& last_name, const std::string& first_name,
                              const std::string& afm);

} // namespace korvel::test
