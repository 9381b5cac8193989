/*
 * Converts the korvel records to and from ordered JSON. Reading goes through json_has, json_text
 * and records_from, which turn a missing member or a null into an empty text, and anything but an
 * array into an empty list, so a partial file still loads. The from_json functions nest: Project
 * reads Student, the programs and the flat rows, and these read their own lessons or entries.
 * Writing mirrors this through to_json and records_to, where insertion order becomes the order of
 * the keys. Project and Settings share one list of school keys, which school_member resolves to
 * struct members.
 */
#include "core/records.h"

#include "core/text_trim.h"

namespace korvel {

// Returns an owning copy rather than a view, so a caller may pass a temporary, as json_value_text
// does with the result of dump().
std::string trimmed(std::string_view text) {
    return std::string(trim_view(text));
}

// Tests presence only: a member holding null counts as present. Callers rely on a true result
// before they dereference j.find(key), since there is no member to read when j is not an object or
// lacks the key.
bool json_has(const Json& j, std::string_view key) {
    return j.is_object() && j.find(key) != j.end();
}

// Turns any JSON value into text. Strings are trimmed, null becomes empty, and whatever is left is
// dumped as JSON, so the number 12 reads as "12" and an array as its bracketed text.
std::string json_value_text(const Json& value) {
    if (value.is_string()) {
        return trimmed(value.get_ref<const std::string&>());
    }
    if (value.is_null()) {
        return {};
    }
    // Booleans are handled before the dump because they are spelled with a capital here: true
    // gives "True", where dump() would give "true".
    if (value.is_boolean()) {
        return value.get<bool>() ? "True" : "False";
    }
    return trimmed(value.dump());
}

// The fallback applies only when the key is absent or j is not an object, and it is returned
// untrimmed. A key that is present with null or blank text gives an empty string, not the
// fallback.
std::string json_text(const Json& j, std::string_view key, std::string_view fallback) {
    if (!json_has(j, key)) {
        return std::string(fallback);
    }
    return json_value_text(j.find(key).value());
}

namespace {

// Reduces any JSON value to yes or no by whether it is empty or zero. A string counts by length
// alone and is not trimmed, so "false", "0" and " " are all true, while "" is false. Null, 0, 0.0,
// [] and {} are false.
bool json_truthy(const Json& value) {
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::null:
        return false;
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    case Json::value_t::number_integer:
    // Reading an unsigned number as long long may change a very large value, but a nonzero one
    // stays nonzero, which is what the test needs.
    case Json::value_t::number_unsigned:
        return value.get<long long>() != 0;
    case Json::value_t::number_float:
        return value.get<double>() != 0.0;
    default:
        return !value.empty();
    }
}

// Builds a vector of T from an array member. A missing key or a value that is not an array gives
// an empty vector, so callers can't tell those cases from an empty list.
template <typename T>
std::vector<T> records_from(const Json& j, std::string_view key) {
    std::vector<T> out;
    if (!json_has(j, key)) {
        return out;
    }
    const Json& list = j.find(key).value();
    if (!list.is_array()) {
        return out;
    }
    for (const Json& item : list) {
        // Items that aren't objects are dropped without a placeholder, so positions can shift:
        // [{}, 5, {}] yields two records, the second taken from index 2.
        if (item.is_object()) {
            out.push_back(T::from_json(item));
        }
    }
    return out;
}

template <typename T>
Json records_to(const std::vector<T>& items) {
    // Starting from an explicit array makes an empty vector write as [] rather than null.
    Json out = Json::array();
    for (const T& item : items) {
        out.push_back(item.to_json());
    }
    return out;
}

} // namespace

// --- TheoryLesson ---------------------------------------------------------------------------

Json TheoryLesson::to_json() const {
    // A brace list of pairs that each start with a string becomes a JSON object, and ordered_json
    // keeps the pairs in this order. Moving a pair therefore changes the written output. The
    // absent_keys bits play no part here, so a key missing on load is written as an empty text.
    return Json{
        {"date", date}, {"instructor", instructor},   {"kind", kind},          {"hours", hours}, {"start", start},
        {"end", end},   {"description", description}, {"lesson_id", lesson_id}};
}

// Spelled out instead of defaulted because a defaulted comparison would include absent_keys. A new
// field must be added here by hand to count in equality.
bool TheoryLesson::operator==(const TheoryLesson& other) const {
    return date == other.date && instructor == other.instructor && kind == other.kind && hours == other.hours &&
           start == other.start && end == other.end && description == other.description && lesson_id == other.lesson_id;
}

// Records which text keys are missing before reading them, since json_text gives the same empty
// string for a missing key and an empty one. A lesson without "date" and "kind" gets absent_keys 1
// | 4 = 5. A key present with null is not marked absent.
TheoryLesson TheoryLesson::from_json(const Json& j) {
    TheoryLesson l;
    const std::pair<const char*, Key> keys[] = {
        {"date", DATE}, {"instructor", INSTRUCTOR},  {"kind", KIND}, {"hours", HOURS}, {"start", START},
        {"end", END},   {"description", DESCRIPTION}};
    for (const auto& [name, bit] : keys) {
        if (!json_has(j, name)) {
            l.absent_keys |= bit;
        }
    }
    l.date = json_text(j, "date");
    l.instructor = json_text(j, "instructor");
    l.kind = json_text(j, "kind");
    l.hours = json_text(j, "hours");
    l.start = json_text(j, "start");
    l.end = json_text(j, "end");
    l.description = json_text(j, "description");
    // Copied as raw JSON, so a numeric id stays a number and an explicit null stays null. Its
    // absence isn't tracked in absent_keys; a missing id becomes an empty string, the same as the
    // member's default.
    l.lesson_id = json_has(j, "lesson_id") ? j.find("lesson_id").value() : Json("");
    return l;
}

// --- ProtocolEntry --------------------------------------------------------------------------

Json ProtocolEntry::to_json() const {
    Json j{{"protocol_number", protocol_number}, {"requested_category", requested_category}};
    // Depends on the flag and not on the text, so an entry that was read with an empty
    // protocol_raw writes the member back, and one read without it leaves it out.
    if (with_raw) {
        j["protocol_raw"] = protocol_raw;
    }
    return j;
}

// The last value sets with_raw from the key's presence. Equality is defaulted and compares
// with_raw too, so an entry lacking the member differs from one holding it empty.
ProtocolEntry ProtocolEntry::from_json(const Json& j) {
    return {json_text(j, "protocol_number"), json_text(j, "requested_category"), json_text(j, "protocol_raw"),
            json_has(j, "protocol_raw")};
}

// --- TheoryProgram --------------------------------------------------------------------------

TheoryProgram TheoryProgram::make(std::string protocol_number, std::string requested_category, std::string protocol_raw,
                                  std::string training_category, std::string default_instructor, bool same_instructor,
                                  std::vector<TheoryLesson> lessons) {
    // Only the program's own texts are trimmed; the lessons are moved in as they stand, so a
    // caller building them in code must supply them in their final form.
    TheoryProgram p;
    p.protocol_number = trimmed(protocol_number);
    p.requested_category = trimmed(requested_category);
    p.protocol_raw = trimmed(protocol_raw);
    p.training_category = trimmed(training_category);
    p.default_instructor = trimmed(default_instructor);
    p.same_instructor = same_instructor;
    p.lessons = std::move(lessons);
    return p;
}

Json TheoryProgram::to_json() const {
    return Json{{"protocol_number", protocol_number},
                {"requested_category", requested_category},
                {"protocol_raw", protocol_raw},
                {"training_category", training_category},
                {"default_instructor", default_instructor},
                {"same_instructor", same_instructor},
                {"lessons", records_to(lessons)}};
}

TheoryProgram TheoryProgram::from_json(const Json& j) {
    // The choice rests on presence, not content: a training_category that is there but empty or
    // null stays empty, and inferred_training_type is not consulted.
    const std::string category =
        json_has(j, "training_category") ? json_text(j, "training_category") : json_text(j, "inferred_training_type");
    // A missing key means true, but a present null goes through json_truthy and means false.
    const bool same = json_has(j, "same_instructor") ? json_truthy(j.find("same_instructor").value()) : true;
    return make(json_text(j, "protocol_number"), json_text(j, "requested_category"), json_text(j, "protocol_raw"),
                category, json_text(j, "default_instructor"), same, records_from<TheoryLesson>(j, "lessons"));
}

// --- PracticeLesson -------------------------------------------------------------------------

Json PracticeLesson::to_json() const {
    // The order of this table must match the bit order of the Key enum, because the loop derives
    // each bit from the position. It is also the order in which the keys are written.
    const std::pair<const char*, const std::string*> values[] = {
        {"date", &date},
        {"vehicle", &vehicle},
        {"category", &category},
        {"instructor", &instructor},
        {"teaching_hours", &teaching_hours},
        {"start", &start},
        {"end", &end},
    };
    Json j = Json::object();
    unsigned bit = 1;
    for (const auto& [name, value] : values) {
        if ((absent_keys & bit) == 0) {
            j[name] = *value;
        }
        // The shift runs for skipped keys too, keeping bit and position in step. With absent_keys
        // 18 (2 + 16), the second and fifth entries, vehicle and teaching_hours, are left out.
        bit <<= 1;
    }
    return j;
}

// Leaves out absent_keys, so two lessons can compare equal and still write different sets of keys.
bool PracticeLesson::operator==(const PracticeLesson& other) const {
    return date == other.date && vehicle == other.vehicle && category == other.category &&
           instructor == other.instructor && teaching_hours == other.teaching_hours && start == other.start &&
           end == other.end;
}

PracticeLesson PracticeLesson::from_json(const Json& j) {
    PracticeLesson l;
    // TEACHING_HOURS is missing from this table because two key names can supply it; its bit is
    // settled further down.
    const std::pair<const char*, Key> keys[] = {{"date", DATE},         {"vehicle", VEHICLE},
                                                {"category", CATEGORY}, {"instructor", INSTRUCTOR},
                                                {"start", START},       {"end", END}};
    for (const auto& [name, bit] : keys) {
        if (!json_has(j, name)) {
            l.absent_keys |= bit;
        }
    }
    l.date = json_text(j, "date");
    l.vehicle = json_text(j, "vehicle");
    l.category = json_text(j, "category");
    l.instructor = json_text(j, "instructor");
    // The newer key wins whenever it is present, even if its text is empty; "hours" is looked at
    // only when "teaching_hours" is absent.
    if (json_has(j, "teaching_hours")) {
        l.teaching_hours = json_text(j, "teaching_hours");
    } else if (json_has(j, "hours")) {
        l.teaching_hours = json_text(j, "hours");
    } else {
        // Neither: the hours come from the times (an empty text reads no number).
        l.teaching_hours.clear();
        l.absent_keys |= TEACHING_HOURS;
    }
    l.start = json_text(j, "start");
    l.end = json_text(j, "end");
    return l;
}

// Ignores teaching_hours, since its default of "1" would keep an otherwise untouched row from
// counting as blank.
bool PracticeLesson::is_blank() const {
    return date.empty() && vehicle.empty() && category.empty() && instructor.empty() && start.empty() && end.empty();
}

// The protocol keys go into the same object as the lesson's, after them, with no nesting. Their
// names must stay distinct from the lesson's keys, or they would overwrite lesson values.
Json FlatPracticeLesson::to_json() const {
    Json j = lesson.to_json();
    j["protocol_number"] = protocol_number;
    j["requested_category"] = requested_category;
    j["protocol_training_category"] = protocol_training_category;
    return j;
}

FlatPracticeLesson FlatPracticeLesson::from_json(const Json& j) {
    // Both parts read from the same object j, matching the flat shape that to_json writes.
    return {PracticeLesson::from_json(j), json_text(j, "protocol_number"), json_text(j, "requested_category"),
            json_text(j, "protocol_training_category")};
}

// --- PracticeProgram ------------------------------------------------------------------------

Json PracticeProgram::to_json() const {
    return Json{{"protocol_number", protocol_number},     {"requested_category", requested_category},
                {"protocol_raw", protocol_raw},           {"training_category", training_category},
                {"practice_category", practice_category}, {"default_instructor", default_instructor},
                {"lessons", records_to(lessons)}};
}

// Unlike TheoryProgram, this has no substitute key for training_category: if it is absent, the
// text is empty.
PracticeProgram PracticeProgram::from_json(const Json& j) {
    PracticeProgram p;
    p.protocol_number = json_text(j, "protocol_number");
    p.requested_category = json_text(j, "requested_category");
    p.protocol_raw = json_text(j, "protocol_raw");
    p.training_category = json_text(j, "training_category");
    p.practice_category = json_text(j, "practice_category");
    p.default_instructor = json_text(j, "default_instructor");
    p.lessons = records_from<PracticeLesson>(j, "lessons");
    return p;
}

// --- Student --------------------------------------------------------------------------------

Json Student::to_json() const {
    return Json{{"last_name", last_name},
                {"first_name", first_name},
                {"father_name", father_name},
                {"birth_date", birth_date},
                {"identity_document", identity_document},
                {"afm", afm},
                {"driving_licence_number", driving_licence_number},
                {"driving_licence_categories", driving_licence_categories},
                {"issue_date", issue_date},
                {"expiry_date", expiry_date},
                {"created_at", created_at},
                {"protocol_number", protocol_number},
                {"requested_category", requested_category},
                {"theory_language", theory_language},
                {"document_code", document_code},
                {"protocol_raw", protocol_raw},
                {"source_pdf", source_pdf},
                {"protocol_entries", records_to(protocol_entries)}};
}

// Numbers are accepted for the text fields, so an afm stored as the JSON number 12345 reads as
// "12345". If j is not an object, each field comes out empty rather than the call failing.
Student Student::from_json(const Json& j) {
    Student s;
    s.last_name = json_text(j, "last_name");
    s.first_name = json_text(j, "first_name");
    s.father_name = json_text(j, "father_name");
    s.birth_date = json_text(j, "birth_date");
    s.identity_document = json_text(j, "identity_document");
    s.afm = json_text(j, "afm");
    s.driving_licence_number = json_text(j, "driving_licence_number");
    s.driving_licence_categories = json_text(j, "driving_licence_categories");
    s.issue_date = json_text(j, "issue_date");
    s.expiry_date = json_text(j, "expiry_date");
    s.created_at = json_text(j, "created_at");
    s.protocol_number = json_text(j, "protocol_number");
    s.requested_category = json_text(j, "requested_category");
    s.theory_language = json_text(j, "theory_language");
    s.document_code = json_text(j, "document_code");
    s.protocol_raw = json_text(j, "protocol_raw");
    s.source_pdf = json_text(j, "source_pdf");
    s.protocol_entries = records_from<ProtocolEntry>(j, "protocol_entries");
    return s;
}

// --- School fields --------------------------------------------------------------------------

const std::vector<std::string>& school_field_keys() {
    static const std::vector<std::string> keys = {
        "school_name", "school_licences", "school_address", "school_phone",   "school_email",
        "school_afm",  "school_doy",      "school_owner",   "study_director", "school_stamp_extra"};
    return keys;
}

namespace {

// Maps a key to a pointer to member, so one table serves reading, writing and membership tests. An
// unknown key gives nullptr, which Settings::from_json uses to tell school keys from others.
std::string SchoolFields::*school_member(std::string_view key) {
    static const std::pair<std::string_view, std::string SchoolFields::*> members[] = {
        {"school_name", &SchoolFields::school_name},       {"school_licences", &SchoolFields::school_licences},
        {"school_address", &SchoolFields::school_address}, {"school_phone", &SchoolFields::school_phone},
        {"school_email", &SchoolFields::school_email},     {"school_afm", &SchoolFields::school_afm},
        {"school_doy", &SchoolFields::school_doy},         {"school_owner", &SchoolFields::school_owner},
        {"study_director", &SchoolFields::study_director}, {"school_stamp_extra", &SchoolFields::school_stamp_extra},
    };
    for (const auto& [name, member] : members) {
        if (name == key) {
            return member;
        }
    }
    return nullptr;
}

} // namespace

std::string& school_field(SchoolFields& school, std::string_view key) {
    auto member = school_member(key);
    if (!member) {
        throw std::out_of_range("unknown school field");
    }
    return school.*member;
}

// Borrows the lookup of the non-const overload; the cast drops const only to find the member, and
// the result is handed back as const.
const std::string& school_field(const SchoolFields& school, std::string_view key) {
    return school_field(const_cast<SchoolFields&>(school), key);
}

// --- Project --------------------------------------------------------------------------------

Json Project::to_json() const {
    // Starts as null and becomes an object on the first keyed assignment. The assignments below
    // set the written order, with version first and the school keys at the top level rather than
    // in a nested object.
    Json j;
    j["version"] = version;
    for (const std::string& key : school_field_keys()) {
        j[key] = school_field(school, key);
    }
    j["training_category"] = training_category;
    j["default_instructor"] = default_instructor;
    j["student"] = student.to_json();
    j["lessons"] = records_to(lessons);
    j["theory_programs"] = records_to(theory_programs);
    j["protocol_entries"] = records_to(protocol_entries);
    j["practice_programs"] = records_to(practice_programs);
    j["practice_lessons"] = records_to(practice_lessons);
    j["generated_documents"] = generated_documents.is_object() ? generated_documents : Json::object();
    return j;
}

Project Project::from_json(const Json& j) {
    Project p;
    // Only a JSON integer replaces the default version; the string "9" or the number 9.0 leaves it
    // at 10.
    if (json_has(j, "version") && j.find("version")->is_number_integer()) {
        p.version = j.find("version")->get<int>();
    }
    for (const std::string& key : school_field_keys()) {
        school_field(p.school, key) = json_text(j, key);
    }
    p.training_category = json_text(j, "training_category");
    p.default_instructor = json_text(j, "default_instructor");
    if (json_has(j, "student")) {
        p.student = Student::from_json(j.find("student").value());
    }
    p.lessons = records_from<TheoryLesson>(j, "lessons");
    p.theory_programs = records_from<TheoryProgram>(j, "theory_programs");
    p.protocol_entries = records_from<ProtocolEntry>(j, "protocol_entries");
    p.practice_programs = records_from<PracticeProgram>(j, "practice_programs");
    p.practice_lessons = records_from<FlatPracticeLesson>(j, "practice_lessons");
    p.generated_documents = Json::object();
    if (json_has(j, "generated_documents")) {
        const Json& registry = j.find("generated_documents").value();
        // Copies just these two keys, in this order whatever the source order, so other members of
        // the registry don't survive a load. json_has also covers a registry that isn't an object:
        // neither key is found and the result stays {}.
        for (const char* type : {"theory", "practice"}) {
            // Lists, and the record forms of older files, which the registry's reader unpacks.
            if (json_has(registry, type) && (registry.find(type)->is_array() || registry.find(type)->is_object())) {
                p.generated_documents[type] = registry.find(type).value();
            }
        }
    }
    return p;
}

// --- Settings -------------------------------------------------------------------------------

Json Settings::to_json() const {
    Json j;
    j["instructors"] = instructors;
    j["vehicles"] = vehicles.is_array() ? vehicles : Json::array();
    for (const std::string& key : school_field_keys()) {
        j[key] = school_field(school, key);
    }
    // Unknown members come last. For settings built by from_json, extra holds no instructors,
    // vehicles or school key, so these assignments add members and replace none.
    if (extra.is_object()) {
        for (const auto& [key, value] : extra.items()) {
            j[key] = value;
        }
    }
    return j;
}

Settings Settings::from_json(const Json& j) {
    Settings s;
    // Anything but an object gives default settings, with has_school_owner still true.
    if (!j.is_object()) {
        return s;
    }
    // Follows the key's presence, so an owner that is present but empty or null still counts as
    // having the member.
    s.has_school_owner = json_has(j, "school_owner");
    // Walks the members once and sends each to exactly one place: a known list, a school field, or
    // extra. Because extra is filled in reading order, unknown members keep their relative order
    // on the next save.
    for (const auto& [key, value] : j.items()) {
        if (key == "instructors") {
            if (value.is_array()) {
                for (const Json& name : value) {
                    // Entries aren't filtered: a null or blank entry becomes an empty name in the
                    // list.
                    s.instructors.push_back(json_value_text(name));
                }
            }
        } else if (key == "vehicles") {
            s.vehicles = value.is_array() ? value : Json::array();
        } else if (school_member(key)) {
            // A string is stored exactly as read, outer spaces included, while other types go
            // through json_value_text. Project::from_json differs here, as it trims school
            // strings.
            school_field(s.school, key) = value.is_string() ? value.get<std::string>() : json_value_text(value);
        } else {
            s.extra[key] = value;
        }
    }
    return s;
}

} // namespace korvel
