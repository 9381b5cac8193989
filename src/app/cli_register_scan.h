#pragma once

// The register of a folder for korvel-cli's register and conflicts commands: the same index in
// the data folder that the lesson book's register window keeps, brought up to date first.

#include "storage/register_index.h"

#include <string>

namespace korvel::cli {

// Throws InputError when the folder cannot be listed. An index that could not be kept is said on
// stderr, once; the files are listed all the same.
RegisterRefresh refresh_register_folder(const std::string& folder);

} // namespace korvel::cli
