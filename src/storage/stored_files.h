#pragma once

// Permanent copies of the PDFs the lesson book opens and makes, and the SHA-256 of a file.
// Copies are byte for byte, keep the source's modification and access times and permission
// bits, and reach their final name only complete: they are written to "<target>.tmp" beside
// the target and then moved over it in one step. The system never deletes a stored copy.

#include <QString>

#include <string>
#include <string_view>

namespace korvel {

// A text fit for a stored file's name: trimmed; every run of characters other than ASCII
// digits and letters, the unaccented Greek letters Α–Ω and α–ω, "_" and "-" becomes one "_"
// (accented letters count as other characters); ".", "_", "-" and blanks go from both ends;
// at most 120 characters; `fallback` when nothing is left.
std::string stored_file_name_part(std::string_view text, std::string_view fallback = "dee_document");

// Copies a source DEE PDF into the documents folder and gives the copy's absolute path. The
// name is the cleaned document code, else the cleaned candidate name and a time stamp
// (yyyyMMdd_HHmmss, local time), else the cleaned stem of the source's name and the time stamp,
// plus ".pdf". Storing the stored copy itself copies nothing. Throws StorageError with
// "Δεν βρέθηκε το PDF: <path>" when the source is not an existing file, and with the system's
// text when the copy fails.
QString store_source_pdf(const QString& path, std::string_view document_code = {},
                         std::string_view candidate_name = {});

// Copies a generated declaration into the generated folder and gives the copy's absolute path:
// "<identity>_<protocol>_<category>_<type>.pdf" (empty parts left out), the identity being the
// cleaned document code, else the candidate name, else the source's stem. So the declarations
// of two protocols never overwrite each other, and making one again replaces its own copy.
// Checks, in order, each failing with its StorageError message: the type is "theory" or
// "practice" ("Μη έγκυρο είδος παραγόμενου εγγράφου."), the source exists ("Δεν βρέθηκε το
// PDF: <path>"), its extension is .pdf ("Το παραγόμενο αρχείο δεν είναι PDF."), it begins with
// "%PDF-" ("Το παραγόμενο αρχείο δεν έχει έγκυρη κεφαλίδα PDF."). A failed copy leaves the
// previous stored copy as it was.
QString store_generated_pdf(const QString& path, std::string_view document_type, std::string_view document_code = {},
                            std::string_view candidate_name = {}, std::string_view protocol_number = {},
                            std::string_view category = {});

// SHA-256 of the file's bytes as 64 upper-case hexadecimal digits. Throws StorageError with the
// system's text when the file cannot be read.
std::string file_sha256(const QString& path);

} // namespace korvel
