#pragma once

// The settings file (settings.json in the data folder): the school's particulars, instructors
// and vehicles. Members this program does not know are kept and written back after the known
// ones.

#include "core/records.h"

namespace korvel {

// The settings record. Never fails: a missing, unreadable, non-UTF-8 or non-JSON file (one that
// begins with a byte-order mark included), or one whose top level is not a record, gives the
// defaults; the next save replaces it. Instructors or vehicles that are not lists become empty
// lists. Either signer stands in for the other when only one is given.
Settings load_settings();

// Writes the whole record over the settings file (two-space indentation, non-ASCII as itself,
// no trailing line feed) in one step. Throws StorageError carrying the system's text when the
// file cannot be written.
void save_settings(const Settings& settings);

} // namespace korvel
