/*
 * Converts a ConnectedJob to JSON and back under the same keys, so a new field needs a line in
 * both functions. Reading checks a value's JSON type and nothing else.
 */
#include "helper/connected_job.h"

namespace korvel::helper {

namespace {

// A value that is not a string is dropped, not converted: a "tax_id" written as the number 123
// reads as empty.
std::string text_of(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

Json ConnectedJob::to_json() const {
    Json json = Json::object();
    json["version"] = version;
    json["target"] = target;
    json["action"] = action;
    json["document_type"] = document_type;
    json["pdf_path"] = pdf_path;
    json["sha256"] = sha256;
    json["surname"] = surname;
    json["first_name"] = first_name;
    json["tax_id"] = tax_id;
    json["protocol_number"] = protocol_number;
    json["requested_category"] = requested_category;
    json["document_key"] = document_key;
    return json;
}

ConnectedJob ConnectedJob::from_json(const Json& json) {
    ConnectedJob job;
    // Anything but an object gives a default job: version 2 and empty strings.
    if (!json.is_object()) {
        return job;
    }
    // Only an integer replaces the default: 2.5 or "3" leaves version at 2.
    if (const auto it = json.find("version"); it != json.end() && it->is_number_integer()) {
        job.version = it->get<int>();
    }
    job.target = text_of(json, "target");
    job.action = text_of(json, "action");
    job.document_type = text_of(json, "document_type");
    job.pdf_path = text_of(json, "pdf_path");
    job.sha256 = text_of(json, "sha256");
    job.surname = text_of(json, "surname");
    job.first_name = text_of(json, "first_name");
    job.tax_id = text_of(json, "tax_id");
    job.protocol_number = text_of(json, "protocol_number");
    job.requested_category = text_of(json, "requested_category");
    job.document_key = text_of(json, "document_key");
    return job;
}

} // namespace korvel::helper
