/*
 * Computes a declaration's fingerprint in three steps: pick the members the declaration depends on
 * into a payload, write that as canonical JSON, and hash the text. The overload for a typed
 * Project first builds a small record with the same member names and hands it to the Json
 * overload, so both go through fingerprint_payload and its defaults.
 */
#include "storage/fingerprint.h"

#include "storage/canonical_json.h"
#include "storage/storage_error.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace korvel {

Json fingerprint_payload(const Json& project, std::string_view document_type) {
    const bool theory = document_type == "theory";
    if (!theory && document_type != "practice") {
        throw StorageError("Μη έγκυρο είδος παραγόμενου εγγράφου.");
    }
    // A student that is missing or no object counts as an empty one. This is a copy, so the erase
    // below leaves the project as it was.
    Json student = json_has(project, "student") && project.find("student")->is_object()
                       ? project.find("student").value()
                       : Json::object();
    student.erase("source_pdf");
    Json school = Json::object();
    for (const std::string& key : school_field_keys()) {
        // A missing field goes in as an empty string, so it gives the same fingerprint as a field
        // stored empty.
        school[key] = json_has(project, key) ? project.find(key).value() : Json("");
    }
    const char* programs_key = theory ? "theory_programs" : "practice_programs";
    Json payload = Json::object();
    // Part of the hashed text: a new number changes the fingerprints of that type even where the
    // data is the same.
    payload["fingerprint_version"] = theory ? 1 : 2;
    payload["document_type"] = std::string(document_type);
    payload["student"] = std::move(student);
    payload["school"] = std::move(school);
    payload[programs_key] = json_has(project, programs_key) ? project.find(programs_key).value() : Json::array();
    return payload;
}

namespace {

std::string sha256_hex(const std::string& text) {
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                                       QCryptographicHash::Sha256);
    return digest.toHex().toUpper().toStdString();
}

template <typename Program>
Json programs_json(const std::vector<Program>& programs) {
    Json list = Json::array();
    for (const Program& program : programs) {
        list.push_back(program.to_json());
    }
    return list;
}

} // namespace

std::string generated_document_fingerprint(const Json& project, std::string_view document_type) {
    return sha256_hex(canonical_json(fingerprint_payload(project, document_type)));
}

// The declaration buttons refresh after every edit, so the typed record builds only the
// members the payload takes instead of the whole project's JSON (every other program and the
// flat practice list included) and then dropping most of it.
std::string generated_document_fingerprint(const Project& project, std::string_view document_type) {
    const bool theory = document_type == "theory";
    Json slim = Json::object();
    slim["student"] = project.student.to_json();
    for (const std::string& key : school_field_keys()) {
        slim[key] = school_field(project.school, key);
    }
    // A type that is neither of the two adds no programs here; fingerprint_payload then refuses it
    // with its error.
    if (theory) {
        slim["theory_programs"] = programs_json(project.theory_programs);
    } else if (document_type == "practice") {
        slim["practice_programs"] = programs_json(project.practice_programs);
    }
    return generated_document_fingerprint(slim, document_type);
}

} // namespace korvel
