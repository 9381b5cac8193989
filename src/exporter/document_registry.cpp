/*
 * Keeps a register of the declaration PDFs made for a project and tells whether each still fits
 * the project as it stands. document_descriptors narrows the project to one document per program
 * and gives each a key; the key finds the record, and decide_document_state weighs that record
 * against the disk and the document's fingerprint. The resulting states feed the button caption
 * and the status texts. record_generated_document is the writing end: it stores a new PDF and
 * enters its hash and fingerprint under the key. Later lookups therefore need the same key and the
 * same narrowed project that were recorded.
 */
#include "exporter/document_registry.h"

#include "core/practice_rules.h"
#include "core/project_assembly.h"
#include "storage/fingerprint.h"
#include "storage/storage_error.h"
#include "storage/stored_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <utility>

namespace korvel {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The answer of records() for a type that is neither theory nor practice. That function returns a
// reference, so the empty list has to outlive the call, and it must stay empty because every such
// call shares it.
std::vector<GeneratedDocumentRecord> no_records;

// The members of a record in the order they are written, with the member each reads into.
using Member = std::string GeneratedDocumentRecord::*;
// One row of the table that ties a JSON name to a record member. With always_written false, an
// empty value is left out of the written object instead of appearing as "".
struct NamedMember {
    const char* name;
    Member member;
    bool always_written;
};
// Both to_json and from_json walk this table, so a row added here is read and written at once. A
// text or number whose name has no row goes to the record's `other` list instead.
constexpr NamedMember RECORD_MEMBERS[] = {
    {"document_key", &GeneratedDocumentRecord::document_key, true},
    {"protocol_number", &GeneratedDocumentRecord::protocol_number, true},
    {"category", &GeneratedDocumentRecord::category, true},
    {"path", &GeneratedDocumentRecord::path, true},
    {"sha256", &GeneratedDocumentRecord::sha256, true},
    {"project_fingerprint", &GeneratedDocumentRecord::project_fingerprint, true},
    {"generated_at", &GeneratedDocumentRecord::generated_at, true},
    {"original_name", &GeneratedDocumentRecord::original_name, true},
    {"integrity_error", &GeneratedDocumentRecord::integrity_error, false},
    {"workflow_status", &GeneratedDocumentRecord::workflow_status, false},
    {"workflow_completed_at", &GeneratedDocumentRecord::workflow_completed_at, false},
    {"verified_pdf", &GeneratedDocumentRecord::verified_pdf, false},
};

// Tells a single record from an object that holds records by name: {"path": "a.pdf"} is itself a
// record, {"x": {"path": "a.pdf"}} is not. A numeric path counts too, as from_json also takes
// numbers as text.
bool has_path(const Json& candidate) {
    if (!candidate.is_object()) {
        return false;
    }
    const auto path = candidate.find("path");
    return path != candidate.end() && (path->is_string() || path->is_number()) && !json_value_text(*path).empty();
}

// The candidate records of one type in any of the forms files have held.
std::vector<Json> candidates_of(const Json& member) {
    std::vector<Json> result;
    if (member.is_array()) {
        for (const Json& item : member) {
            // Items are taken unchecked: one that is not an object becomes a blank record in
            // from_json, and the registry then drops it for having no path.
            result.push_back(item);
        }
    } else if (has_path(member)) {
        result.push_back(member);
    } else if (member.is_object()) {
        // The names in such an object are not kept. A record's key comes from its own
        // "document_key" member, and stays empty if it has none.
        for (const auto& [name, value] : member.items()) {
            if (value.is_object()) {
                result.push_back(value);
            }
        }
    }
    return result;
}

// Capitals, white space runs made one blank, none at the ends.
QString key_part(std::string_view text) {
    return qt(text).toUpper().simplified();
}

QString expanded_path(const std::string& path) {
    QString expanded = qt(path);
    // A tilde counts as the home folder just when it stands alone or before a slash or backslash,
    // so "~name/a.pdf" is left as it is. mid(1) keeps the separator: "~/a.pdf" becomes the home
    // path followed by "/a.pdf".
    if (expanded == QStringLiteral("~") || expanded.startsWith(QStringLiteral("~/")) ||
        expanded.startsWith(QStringLiteral("~\\"))) {
        expanded = QDir::homePath() + expanded.mid(1);
    }
    return expanded;
}

bool is_existing_pdf(const QString& path) {
    // Looks at the file system entry and its ending, not the content: "A.PDF" passes, while a
    // folder named "a.pdf" does not.
    const QFileInfo info(path);
    return info.isFile() && info.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

// The stored file's bytes against the recorded hash: nullopt when they match.
std::optional<DocumentState> verify_stored_file(const QString& path, const std::string& recorded_sha256) {
    QFile file(path);
    // A file that cannot be opened or read is reported as Missing, since nothing is then known
    // about its bytes. Altered is kept for content that was read and differs.
    if (!file.open(QIODevice::ReadOnly)) {
        return DocumentState::Missing;
    }
    const QByteArray head = file.read(5);
    if (head != QByteArrayLiteral("%PDF-")) {
        // A file shorter than five bytes also lands here, and without a read error it counts as
        // Altered.
        return file.error() == QFileDevice::NoError ? DocumentState::Altered : DocumentState::Missing;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The five bytes are already consumed from the file, so they must go into the hash before the
    // rest or no digest would match.
    hash.addData(head);
    while (!file.atEnd()) {
        // Reading 1 MiB (1 << 20 bytes) at a time keeps memory use level whatever the size of the
        // PDF.
        const QByteArray block = file.read(1 << 20);
        if (file.error() != QFileDevice::NoError) {
            return DocumentState::Missing;
        }
        hash.addData(block);
    }
    if (file.error() != QFileDevice::NoError) {
        return DocumentState::Missing;
    }
    // The digest is compared as upper-case hex text, so the recorded hash has to be in that form;
    // an empty one matches no file.
    if (hash.result().toHex().toUpper().toStdString() != recorded_sha256) {
        return DocumentState::Altered;
    }
    return std::nullopt;
}

} // namespace

// --- Records --------------------------------------------------------------------------------------

Json GeneratedDocumentRecord::to_json() const {
    Json j = Json::object();
    for (const NamedMember& named : RECORD_MEMBERS) {
        const std::string& value = this->*named.member;
        if (named.always_written || !value.empty()) {
            j[named.name] = value;
        }
    }
    // Members without a row in the table are carried through a read and a write. They come last,
    // so an equal name here would overwrite the table's value; from_json does not produce one.
    for (const auto& [name, value] : other) {
        j[name] = value;
    }
    return j;
}

GeneratedDocumentRecord GeneratedDocumentRecord::from_json(const Json& j) {
    GeneratedDocumentRecord record;
    // Anything but an object gives a blank record rather than an error.
    if (!j.is_object()) {
        return record;
    }
    for (const auto& [name, value] : j.items()) {
        // Booleans, nulls, arrays and objects are skipped, so they do not survive a read followed
        // by a write.
        if (!value.is_string() && !value.is_number()) {
            continue;
        }
        // dump() would put quotes around a string, so it serves numbers alone. A known member read
        // as the number 12 is held as "12" and written back as text.
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        const auto known = std::find_if(std::begin(RECORD_MEMBERS), std::end(RECORD_MEMBERS),
                                        [&](const NamedMember& named) { return name == named.name; });
        if (known != std::end(RECORD_MEMBERS)) {
            record.*(known->member) = text;
        } else {
            record.other.emplace_back(name, text);
        }
    }
    return record;
}

// --- Registry -------------------------------------------------------------------------------------

GeneratedDocumentRegistry GeneratedDocumentRegistry::from_json(const Json& generated_documents) {
    GeneratedDocumentRegistry registry;
    if (!generated_documents.is_object()) {
        return registry;
    }
    // Names other than the two types are ignored. Records are appended in file order without
    // comparing keys; replacing an equal key is the work of record().
    for (const std::string_view type : {THEORY_DOCUMENT, PRACTICE_DOCUMENT}) {
        const auto member = generated_documents.find(std::string(type));
        if (member == generated_documents.end()) {
            continue;
        }
        for (const Json& candidate : candidates_of(*member)) {
            GeneratedDocumentRecord record = GeneratedDocumentRecord::from_json(candidate);
            // A path of nothing but white space is as good as none: such a record could not lead
            // to a file.
            if (!trimmed(record.path).empty()) {
                registry.list(type).push_back(std::move(record));
            }
        }
    }
    return registry;
}

// Whatever form the list was read from, it is written as an array. A type without records is left
// out, so an empty registry gives {}.
Json GeneratedDocumentRegistry::to_json() const {
    Json j = Json::object();
    for (const std::string_view type : {THEORY_DOCUMENT, PRACTICE_DOCUMENT}) {
        const auto& list = records(type);
        if (list.empty()) {
            continue;
        }
        Json items = Json::array();
        for (const GeneratedDocumentRecord& record : list) {
            items.push_back(record.to_json());
        }
        j[std::string(type)] = std::move(items);
    }
    return j;
}

const std::vector<GeneratedDocumentRecord>& GeneratedDocumentRegistry::records(std::string_view document_type) const {
    if (document_type == THEORY_DOCUMENT) {
        return theory_;
    }
    if (document_type == PRACTICE_DOCUMENT) {
        return practice_;
    }
    return no_records;
}

// Unlike records(), this falls back to the theory list for an unknown type, so callers must have
// settled the type beforehand, as from_json and record() do.
std::vector<GeneratedDocumentRecord>& GeneratedDocumentRegistry::list(std::string_view document_type) {
    return document_type == PRACTICE_DOCUMENT ? practice_ : theory_;
}

const GeneratedDocumentRecord* GeneratedDocumentRegistry::find(std::string_view document_type, std::string_view key,
                                                               bool allow_legacy) const {
    // Two passes, so that an exact key anywhere in the list wins over a record without a key, even
    // one that stands earlier. The pointer returned leads into the list and must not be used after
    // record() or clear() has changed it.
    const auto& list = records(document_type);
    for (const GeneratedDocumentRecord& record : list) {
        if (record.document_key == key) {
            return &record;
        }
    }
    if (allow_legacy) {
        for (const GeneratedDocumentRecord& record : list) {
            if (record.document_key.empty()) {
                return &record;
            }
        }
    }
    return nullptr;
}

GeneratedDocumentRecord* GeneratedDocumentRegistry::find(std::string_view document_type, std::string_view key,
                                                         bool allow_legacy) {
    // Casting const away is sound because this overload runs on a registry that is not const. The
    // shared empty list is not exposed by it, since searching that list gives null.
    return const_cast<GeneratedDocumentRecord*>(std::as_const(*this).find(document_type, key, allow_legacy));
}

void GeneratedDocumentRegistry::record(std::string_view document_type, GeneratedDocumentRecord record) {
    // Without this check list() would file an unknown type under theory.
    if (document_type != THEORY_DOCUMENT && document_type != PRACTICE_DOCUMENT) {
        return;
    }
    auto& list = this->list(document_type);
    // At most one record per key remains, and the new one goes to the end. A record with an empty
    // key likewise replaces all those without a key.
    std::erase_if(list, [&](const GeneratedDocumentRecord& r) { return r.document_key == record.document_key; });
    list.push_back(std::move(record));
}

void GeneratedDocumentRegistry::clear() {
    theory_.clear();
    practice_.clear();
}

// --- Documents of a project -----------------------------------------------------------------------

std::string document_key(const DocumentProject& project, int position) {
    // A protocol number alone decides the key, so such a document keeps it when programs change
    // order. Case and spacing do not matter: " 12/a  b " gives "PROTOCOL:12/A B".
    const QString protocol = key_part(trimmed(project.student.protocol_number));
    QString source;
    if (!protocol.isEmpty()) {
        source = QStringLiteral("PROTOCOL:") + protocol;
    } else {
        // Without a protocol the place in the list tells documents of equal category apart, so
        // moving the program changes its key.
        source = QStringLiteral("CATEGORY:") + key_part(project.student.requested_category) +
                 QStringLiteral("|INDEX:") + QString::number(position);
    }
    const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256);
    // The first 20 of the 64 hex digits form the key. Records hold this text, so a change to the
    // prefixes, the cleaning or the length would leave existing records unfound.
    return digest.toHex().toUpper().left(20).toStdString();
}

std::vector<DocumentDescriptor> document_descriptors(const Project& project, std::string_view document_type) {
    // Any type but practice is treated as theory here.
    std::vector<DocumentProject> projects =
        document_type == PRACTICE_DOCUMENT ? practice_document_projects(project) : theory_document_projects(project);
    std::vector<DocumentDescriptor> result;
    result.reserve(projects.size());
    int position = 0;
    for (DocumentProject& document : projects) {
        DocumentDescriptor descriptor;
        descriptor.key = document_key(document, position);
        descriptor.protocol_number = trimmed(document.student.protocol_number);
        descriptor.category = trimmed(document.student.requested_category);
        if (descriptor.category.empty()) {
            descriptor.category = trimmed(document.training_category);
        }
        // Positions count from 0 in the key but from 1 in the label: the first document without a
        // category reads "Αίτημα 1". With category "Β" and protocol "111/2024" the label is "Β —
        // Πρωτόκολλο 111/2024".
        descriptor.label = descriptor.category.empty() ? "Αίτημα " + std::to_string(position + 1) : descriptor.category;
        if (!descriptor.protocol_number.empty()) {
            descriptor.label += " — Πρωτόκολλο " + descriptor.protocol_number;
        }
        // The document is moved last because the key and the texts above are read from it.
        descriptor.project = std::move(document);
        result.push_back(std::move(descriptor));
        ++position;
    }
    return result;
}

std::string declaration_filename(const DocumentDescriptor& descriptor, std::string_view document_type) {
    const std::string surname = safe_filename_part(descriptor.project.student.last_name, "ΥΠΟΨΗΦΙΟΣ");
    const std::string protocol =
        safe_filename_part(descriptor.protocol_number, "ΑΙΤΗΜΑ_" + descriptor.key.substr(0, 6));
    const std::string category = safe_filename_part(descriptor.category, "ΚΑΤΗΓΟΡΙΑ");
    const std::string kind = document_type == PRACTICE_DOCUMENT ? "ΠΡΑΚΤΙΚΑ" : "ΘΕΩΡΗΤΙΚΑ";
    return surname + "_" + protocol + "_" + category + "_" + kind + ".pdf";
}

std::string_view document_kind_word(std::string_view document_type) {
    return document_type == PRACTICE_DOCUMENT ? "πρακτικών" : "θεωρητικών";
}

// --- States ---------------------------------------------------------------------------------------

std::string_view document_state_name(DocumentState state) {
    switch (state) {
    case DocumentState::None:
        return "none";
    case DocumentState::Missing:
        return "missing";
    case DocumentState::Altered:
        return "altered";
    case DocumentState::Stale:
        return "stale";
    case DocumentState::Ready:
        return "ready";
    case DocumentState::Invalid:
        return "invalid";
    }
    return "none";
}

DocumentState decide_document_state(const GeneratedDocumentRecord* record, const DocumentProject& project,
                                    std::string_view document_type, bool verify_file) {
    // The checks run in order of precedence and the first that fails gives the state. A vanished
    // file is thus Missing even if it was marked altered or the project has changed since.
    if (record == nullptr || trimmed(record->path).empty()) {
        return DocumentState::None;
    }
    const QString path = expanded_path(record->path);
    if (!is_existing_pdf(path)) {
        return DocumentState::Missing;
    }
    // A mark left in the record reports the alteration even when verify_file is false and no bytes
    // are read.
    if (record->integrity_error == "altered") {
        return DocumentState::Altered;
    }
    try {
        // The project passed must be narrowed as it was when the PDF was recorded; any difference
        // that reaches the fingerprint makes the document Stale.
        if (generated_document_fingerprint(project, document_type) != record->project_fingerprint) {
            return DocumentState::Stale;
        }
    } catch (const StorageError&) {
        return DocumentState::Stale; // an unknown document type matches nothing recorded
    }
    // This step reads the whole file, so it comes last and on request. Without it Ready means that
    // the PDF exists, is not marked altered and has a matching fingerprint.
    if (verify_file) {
        if (const auto failed = verify_stored_file(path, record->sha256)) {
            return *failed;
        }
    }
    return DocumentState::Ready;
}

DocumentStateResult generated_document_state(const GeneratedDocumentRegistry& registry, std::string_view document_type,
                                             std::string_view key, const DocumentProject& project, bool verify_file,
                                             bool allow_legacy) {
    // The result carries this pointer into the registry, null when nothing was found, so it holds
    // no longer than the registry stays unchanged.
    const GeneratedDocumentRecord* record = registry.find(document_type, key, allow_legacy);
    return {decide_document_state(record, project, document_type, verify_file), record};
}

std::vector<std::string> practice_document_errors(const Project& project) {
    return validate_practice_project(project, true);
}

std::vector<DocumentState> listed_document_states(const GeneratedDocumentRegistry& registry,
                                                  std::string_view document_type,
                                                  const std::vector<DocumentDescriptor>& descriptors,
                                                  bool practice_check_fails) {
    // A record without a key can be matched to a document just when there is a single one; with
    // several, the same old record would answer for each of them.
    const bool allow_legacy = descriptors.size() == 1;
    std::vector<DocumentState> states;
    states.reserve(descriptors.size());
    for (const DocumentDescriptor& descriptor : descriptors) {
        DocumentState state =
            generated_document_state(registry, document_type, descriptor.key, descriptor.project, false, allow_legacy)
                .state;
        // Only Ready gives way to Invalid, so a missing or stale file keeps its more specific
        // state. The one flag applies to all documents in the list.
        if (state == DocumentState::Ready && document_type == PRACTICE_DOCUMENT && practice_check_fails) {
            state = DocumentState::Invalid;
        }
        states.push_back(state);
    }
    return states;
}

// --- Buttons and the documents list ---------------------------------------------------------------

DocumentButtonView document_button_view(std::string_view document_type, const std::vector<DocumentState>& states,
                                        bool type_has_records) {
    const std::size_t total = states.size();
    const std::size_t ready = static_cast<std::size_t>(std::count(states.begin(), states.end(), DocumentState::Ready));
    std::string caption = total > 1 ? "Δηλώσεις " : "Δήλωση ";
    caption += document_type == PRACTICE_DOCUMENT ? "Πρακτικών" : "Θεωρητικών";
    // With three documents, two of them ready and records present, the practice caption is
    // "Δηλώσεις Πρακτικών 2/3 ⚠". A single document shows no count.
    const std::string count = total > 1 ? " " + std::to_string(ready) + "/" + std::to_string(total) : std::string();
    // No document to make (no practice lesson held yet): nothing is ready, whatever was made before.
    if (total == 0) {
        // This must come before the next test, where 0 == 0 would pass for all ready.
        return {caption, DocumentButtonStyle::Plain, false};
    }
    if (ready == total) {
        return {caption + count + " ✓", DocumentButtonStyle::Ready, true};
    }
    if (type_has_records) {
        return {caption + count + " ⚠", DocumentButtonStyle::Warning, true};
    }
    return {caption, DocumentButtonStyle::Plain, false};
}

DocumentStatusView document_status_view(DocumentState state, std::string_view workflow_status) {
    switch (state) {
    case DocumentState::Ready:
        // The workflow status is looked at for Ready documents alone, so one that was uploaded and
        // then went stale shows that it needs making again. A status other than these two gives
        // the plain ready text.
        if (workflow_status == "uploaded") {
            return {"Ολοκληρώθηκε — Ανέβηκε στον μαθητή", "#137a4a"};
        }
        if (workflow_status == "certified") {
            return {"Ολοκληρώθηκε — Ψηφιακά βεβαιωμένη", "#137a4a"};
        }
        return {"Έτοιμη για χρήση", "#137a4a"};
    case DocumentState::None:
        return {"Δεν έχει δημιουργηθεί", "#6b7280"};
    case DocumentState::Stale:
        return {"Χρειάζεται νέα δημιουργία", "#b45309"};
    case DocumentState::Missing:
        return {"Το αρχείο δεν βρέθηκε", "#b91c1c"};
    case DocumentState::Altered:
        return {"Το αρχείο έχει τροποποιηθεί", "#b91c1c"};
    case DocumentState::Invalid:
        return {"Υπάρχει παράβαση στους ελέγχους", "#b91c1c"};
    }
    return {"Δεν έχει δημιουργηθεί", "#6b7280"};
}

// --- Recording ------------------------------------------------------------------------------------

std::string registry_time(const QDateTime& moment) {
    // Whole seconds and no time zone: the text is the clock reading of the moment as passed in. An
    // invalid moment gives an empty text.
    return utf8(moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

RecordedDocument record_generated_document(GeneratedDocumentRegistry& registry, const QString& written_pdf,
                                           std::string_view document_type, const DocumentProject& project,
                                           std::string_view key, std::string_view protocol_number,
                                           std::string_view category, const QDateTime& now) {
    std::vector<std::string> names;
    for (const std::string& part : {trimmed(project.student.last_name), trimmed(project.student.first_name)}) {
        if (!part.empty()) {
            names.push_back(part);
        }
    }
    std::string candidate_name;
    for (const std::string& part : names) {
        // Empty parts were left out above, so no stray underscore appears: "A" and "B" give "A_B",
        // "B" alone gives "B".
        candidate_name += (candidate_name.empty() ? "" : "_") + part;
    }
    // Storing, hashing and fingerprinting all come before the registry is touched, so an exception
    // from any of them leaves the earlier record in place.
    const QString stored = store_generated_pdf(written_pdf, document_type, trimmed(project.student.document_code),
                                               candidate_name, protocol_number, category);
    GeneratedDocumentRecord record;
    record.document_key = std::string(key);
    record.protocol_number = std::string(protocol_number);
    record.category = std::string(category);
    record.path = utf8(stored);
    // The hash is taken from the stored file, not from written_pdf, because the recorded path and
    // the later verification refer to the stored one.
    record.sha256 = file_sha256(stored);
    record.project_fingerprint = generated_document_fingerprint(project, document_type);
    record.generated_at = registry_time(now);
    record.original_name = utf8(QFileInfo(written_pdf).fileName());
    // The registry gets a copy, since the same record is moved into the result on the next line.
    registry.record(document_type, record);
    return {stored, std::move(record)};
}

} // namespace korvel
