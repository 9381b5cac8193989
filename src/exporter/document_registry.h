#pragma once

// The registry of generated declarations: one entry per document type and protocol, kept in the
// open project, telling whether each declaration exists and still matches the project and
// whether its stored copy is untouched. Everything here is plain data and pure decisions; the
// main window shows the results and asks the user.
//
// "Stale" and "altered" are told apart by what is compared. The project data is compared with
// the recorded fingerprint every time (cheap: in memory), the stored file's bytes with the
// recorded hash only when a document is about to be opened (a file read). A copy edited by hand
// therefore shows as current until someone opens it; from then on its record carries
// `integrity_error` and shows as altered everywhere, until a fresh generation replaces it.

#include "core/records.h"
#include "exporter/document_project.h"

#include <QDateTime>
#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// One registry entry. Every member is text; an empty optional member is absent in the file.
struct GeneratedDocumentRecord {
    std::string document_key; // empty: a legacy record, matched only by the legacy rule
    std::string protocol_number;
    std::string category;
    std::string path;                // absolute path of the stored copy
    std::string sha256;              // file hash of the stored copy right after storing
    std::string project_fingerprint; // fingerprint of the document project at that moment
    std::string generated_at;        // local time, yyyy-MM-ddTHH:mm:ss
    std::string original_name;       // file name of the file the user saved
    std::string integrity_error;     // "altered" once an open found the copy changed
    std::string workflow_status;     // "certified" or "uploaded", set by the hand-off
    std::string workflow_completed_at;
    std::string verified_pdf;
    // Members this program does not know, kept through a load and save.
    std::vector<std::pair<std::string, std::string>> other;

    Json to_json() const;
    // Only members with a text or number value are taken, each turned into text.
    static GeneratedDocumentRecord from_json(const Json& j);
    bool operator==(const GeneratedDocumentRecord&) const = default;
};

class GeneratedDocumentRegistry {
public:
    // The registry as a project file keeps it. Besides the lists of today's files, the older
    // forms are read: a type holding one record with a `path` (the oldest form), or a record
    // whose member values are records. Candidates without a non-empty `path` are dropped; a
    // type whose candidates all drop has no list. Anything that is not a record reads as empty.
    static GeneratedDocumentRegistry from_json(const Json& generated_documents);
    // {"theory": [...], "practice": [...]}, a type without records left out.
    Json to_json() const;

    const std::vector<GeneratedDocumentRecord>& records(std::string_view document_type) const;
    // Any record of the type at all, whatever its key, legacy ones included.
    bool has_records(std::string_view document_type) const { return !records(document_type).empty(); }

    // The first record of the type with this key; failing that, when legacy records are
    // allowed, the first record without a key. Null when there is none.
    const GeneratedDocumentRecord* find(std::string_view document_type, std::string_view key,
                                        bool allow_legacy = false) const;
    GeneratedDocumentRecord* find(std::string_view document_type, std::string_view key, bool allow_legacy = false);

    // Removes every record of the same key and appends this one; legacy records stay.
    void record(std::string_view document_type, GeneratedDocumentRecord record);
    void clear();

    bool operator==(const GeneratedDocumentRegistry&) const = default;

private:
    std::vector<GeneratedDocumentRecord>& list(std::string_view document_type);

    std::vector<GeneratedDocumentRecord> theory_;
    std::vector<GeneratedDocumentRecord> practice_;
};

// --- Documents of a project ---------------------------------------------------------------------

struct DocumentDescriptor {
    std::string key;
    DocumentProject project;
    std::string protocol_number; // trimmed, of the document project's student
    std::string category;        // the student's requested category, else the training category
    std::string label;           // the category (or "Αίτημα n"), then " — Πρωτόκολλο " and the number
};

// 20 upper-case hexadecimal digits of the SHA-256 of "PROTOCOL:" and the protocol number when the
// document project has one, otherwise of "CATEGORY:", the requested category, "|INDEX:" and the
// position (from 0). Protocol and category are put in capitals with white space runs collapsed,
// so a document with a protocol number keeps its key whatever its position and category.
std::string document_key(const DocumentProject& project, int position = 0);

// One descriptor per theory or practice document project, in program order; never empty.
std::vector<DocumentDescriptor> document_descriptors(const Project& project, std::string_view document_type);

// The name proposed for a declaration: surname, protocol, category and kind joined by "_", with
// ".pdf". Missing parts fall back to "ΥΠΟΨΗΦΙΟΣ", "ΑΙΤΗΜΑ_" with the key's first six digits, and
// "ΚΑΤΗΓΟΡΙΑ"; the kind is "ΘΕΩΡΗΤΙΚΑ" or "ΠΡΑΚΤΙΚΑ".
std::string declaration_filename(const DocumentDescriptor& descriptor, std::string_view document_type);

// "θεωρητικών" or "πρακτικών", as the registry's messages and dialog name the kind.
std::string_view document_kind_word(std::string_view document_type);

// --- States -------------------------------------------------------------------------------------

enum class DocumentState { None, Missing, Altered, Stale, Ready, Invalid };

// "none", "missing", "altered", "stale", "ready", "invalid".
std::string_view document_state_name(DocumentState state);

// The state of one document, the first that applies: no record or no path, "none"; the path
// (leading tilde expanded) is no existing ".pdf" file, "missing"; the record is marked altered,
// "altered"; the fingerprint of `project` differs from the recorded one, "stale"; only when
// `verify_file`: a file not starting with "%PDF-" or whose hash differs, "altered", and one that
// cannot be read, "missing"; otherwise "ready". Never throws. "invalid" is decided by the callers
// that run the practice check.
DocumentState decide_document_state(const GeneratedDocumentRecord* record, const DocumentProject& project,
                                    std::string_view document_type, bool verify_file = false);

struct DocumentStateResult {
    DocumentState state = DocumentState::None;
    const GeneratedDocumentRecord* record = nullptr;
};
DocumentStateResult generated_document_state(const GeneratedDocumentRegistry& registry, std::string_view document_type,
                                             std::string_view key, const DocumentProject& project,
                                             bool verify_file = false, bool allow_legacy = false);

// The complete practice check (complete rows required) that a practice declaration must pass
// before it is shown, viewed or handed on.
std::vector<std::string> practice_document_errors(const Project& project);

// The states of every descriptor as the buttons and the documents list show them: without
// reading files, legacy records counting only when there is exactly one descriptor, and for
// practice every "ready" turned "invalid" when `practice_check_fails`.
std::vector<DocumentState> listed_document_states(const GeneratedDocumentRegistry& registry,
                                                  std::string_view document_type,
                                                  const std::vector<DocumentDescriptor>& descriptors,
                                                  bool practice_check_fails);

// --- The two declaration buttons ----------------------------------------------------------------

enum class DocumentButtonStyle { Plain, Ready, Warning };

struct DocumentButtonView {
    std::string text; // caption, count and mark
    DocumentButtonStyle style = DocumentButtonStyle::Plain;
    bool enabled = false;
};

// "Δήλωση Θεωρητικών" / "Δήλωση Πρακτικών" ("Δηλώσεις" for several documents), " r/n" for several,
// then " ✓" (style Ready) when all are ready, else " ⚠" (style Warning) when the type has any
// record at all; otherwise, and always when there is no document to make, the caption alone,
// plain and disabled.
DocumentButtonView document_button_view(std::string_view document_type, const std::vector<DocumentState>& states,
                                        bool type_has_records);

// The line the documents list shows under a document's label, and its colour (#rrggbb).
struct DocumentStatusView {
    std::string text;
    std::string colour;
};
DocumentStatusView document_status_view(DocumentState state, std::string_view workflow_status = {});

// --- Recording ----------------------------------------------------------------------------------

struct RecordedDocument {
    QString stored_path;
    GeneratedDocumentRecord record;
};

// Stores a freshly written declaration in the local store and enters it in the registry: the
// stored copy's path and hash, the document project's fingerprint, `now` as the time of
// recording and the written file's name. The record replaces any of the same key. Throws
// StorageError when the copy cannot be stored; the registry is then unchanged.
RecordedDocument record_generated_document(GeneratedDocumentRegistry& registry, const QString& written_pdf,
                                           std::string_view document_type, const DocumentProject& project,
                                           std::string_view key, std::string_view protocol_number,
                                           std::string_view category, const QDateTime& now);

// yyyy-MM-ddTHH:mm:ss, the registry's times.
std::string registry_time(const QDateTime& moment);

} // namespace korvel
