#pragma once

// The register's view of a project's declarations: for every document the lesson book would
// generate (one per protocol and type), the state its registry entry is in.
//
//   none       no entry for the document
//   current    the entry's stored copy exists and the project's data still has the recorded
//              fingerprint
//   stale      the project's data changed since the declaration was made (the fingerprint of
//              the document's data no longer matches the entry's)
//   certified  current, and the helper recorded the certified PDF on the entry
//   uploaded   current, and the helper recorded the upload to the candidate on the entry
//   missing    the stored copy is gone
//   altered    an earlier open found the stored copy changed
//
// The same decision as the declaration buttons, without reading the stored copies.

#include "core/register_summary.h"

#include <string>
#include <vector>

namespace korvel {

std::vector<RegisterDeclaration> register_declarations(const Project& project);

// read_register_content with the declarations' states: the reader the register's index uses.
RegisterFileContent read_register_file(const FileBytes& file, const std::string& path);

} // namespace korvel
