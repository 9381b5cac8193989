#pragma once

// The records that cross modules: a candidate's project with its theory and practice programs,
// and the school's settings. Texts are UTF-8 and trimmed when a record is built from JSON.
// Every record writes its JSON keys in the fixed order that project files, older readers and
// the fingerprint rely on.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace korvel {

using Json = nlohmann::ordered_json;

// One teaching hour of a theory program.
struct TheoryLesson {
    std::string date;
    std::string instructor;
    std::string kind;
    std::string hours;
    std::string start;
    std::string end;
    std::string description;
    Json lesson_id = ""; // the catalogue's `lesson` value, any JSON value, copied unchanged

    // The seven text keys, as bits of `absent_keys`.
    enum Key : unsigned {
        DATE = 1u << 0,
        INSTRUCTOR = 1u << 1,
        KIND = 1u << 2,
        HOURS = 1u << 3,
        START = 1u << 4,
        END = 1u << 5,
        DESCRIPTION = 1u << 6,
    };
    // The text keys a lesson read from a file did not have. Laying a saved lesson back onto
    // the catalogue's rows tells a missing key (take the catalogue's or the program's value)
    // from an empty one (keep it empty), so the difference has to survive until then. Lessons
    // built in code have every key; to_json always writes them all; equality ignores this.
    unsigned absent_keys = 0;
    bool has(Key key) const { return (absent_keys & key) == 0; }

    Json to_json() const;
    static TheoryLesson from_json(const Json& j);
    bool operator==(const TheoryLesson& other) const;
};

struct ProtocolEntry {
    std::string protocol_number;
    std::string requested_category;
    std::string protocol_raw;
    // A declaration's narrowed project names its one protocol by number and requested category
    // only: its entry has no `protocol_raw` member at all, and the fingerprint hashes that shape.
    // An entry read from JSON keeps whether it had the member.
    bool with_raw = true;

    Json to_json() const;
    static ProtocolEntry from_json(const Json& j);
    bool operator==(const ProtocolEntry&) const = default;
};

// One theory program per DEE protocol.
struct TheoryProgram {
    std::string protocol_number;
    std::string requested_category;
    std::string protocol_raw;
    std::string training_category;
    std::string default_instructor;
    bool same_instructor = true;
    std::vector<TheoryLesson> lessons;

    // The one constructor every program goes through: trims the texts.
    static TheoryProgram make(std::string protocol_number = {}, std::string requested_category = {},
                              std::string protocol_raw = {}, std::string training_category = {},
                              std::string default_instructor = {}, bool same_instructor = true,
                              std::vector<TheoryLesson> lessons = {});

    ProtocolEntry protocol_entry() const { return {protocol_number, requested_category, protocol_raw}; }

    Json to_json() const;
    // Missing keys take their empty values; `same_instructor` becomes a yes/no value
    // (a missing key is yes). Where `training_category` is absent, the DEE reader's
    // `inferred_training_type` stands in for it.
    static TheoryProgram from_json(const Json& j);
    bool operator==(const TheoryProgram&) const = default;
};

struct PracticeLesson {
    std::string date;
    std::string vehicle;
    std::string category;
    std::string instructor;
    std::string teaching_hours = "1"; // "1", "2" or "3"; older files hold `hours`
    std::string start;
    std::string end;

    // The seven keys, as bits of `absent_keys`.
    enum Key : unsigned {
        DATE = 1u << 0,
        VEHICLE = 1u << 1,
        CATEGORY = 1u << 2,
        INSTRUCTOR = 1u << 3,
        TEACHING_HOURS = 1u << 4,
        START = 1u << 5,
        END = 1u << 6,
        ALL_KEYS = (1u << 7) - 1,
    };
    // The keys a lesson read from a file did not have; an older file's `hours` counts as
    // `teaching_hours`. A missing key is not an empty one: the practice window gives a saved
    // lesson without `vehicle`, `category` or `instructor` the defaults of a new row but keeps an
    // empty one empty, and a lesson with no hours at all counts them from its times. The
    // difference survives a save (to_json leaves absent keys out); lessons built in code have
    // every key; equality ignores this.
    unsigned absent_keys = 0;
    bool has(Key key) const { return (absent_keys & key) == 0; }

    Json to_json() const;
    static PracticeLesson from_json(const Json& j);
    bool is_blank() const;
    bool operator==(const PracticeLesson& other) const;
};

// A practice lesson in the project's flat list, with its program's protocol beside it.
struct FlatPracticeLesson {
    PracticeLesson lesson;
    std::string protocol_number;
    std::string requested_category;
    std::string protocol_training_category;

    Json to_json() const;
    static FlatPracticeLesson from_json(const Json& j);
    bool operator==(const FlatPracticeLesson&) const = default;
};

struct PracticeProgram {
    std::string protocol_number;
    std::string requested_category;
    std::string protocol_raw;
    std::string training_category;
    std::string practice_category;
    std::string default_instructor;
    std::vector<PracticeLesson> lessons;

    Json to_json() const;
    static PracticeProgram from_json(const Json& j);
    bool operator==(const PracticeProgram&) const = default;
};

// The candidate record (`student`).
struct Student {
    std::string last_name;
    std::string first_name;
    std::string father_name;
    std::string birth_date;
    std::string identity_document;
    std::string afm;
    std::string driving_licence_number;
    std::string driving_licence_categories;
    std::string issue_date;
    std::string expiry_date;
    std::string created_at;
    std::string protocol_number;
    std::string requested_category;
    std::string theory_language;
    std::string document_code;
    std::string protocol_raw;
    std::string source_pdf;
    std::vector<ProtocolEntry> protocol_entries;

    Json to_json() const;
    static Student from_json(const Json& j);
    bool operator==(const Student&) const = default;
};

// The school's particulars as every record copies them.
struct SchoolFields {
    std::string school_name;
    std::string school_licences;
    std::string school_address;
    std::string school_phone;
    std::string school_email;
    std::string school_afm;
    std::string school_doy;
    std::string school_owner;
    std::string study_director;
    std::string school_stamp_extra;

    bool operator==(const SchoolFields&) const = default;
};

// The ten school keys in their written order.
const std::vector<std::string>& school_field_keys();
std::string& school_field(SchoolFields& school, std::string_view key);
const std::string& school_field(const SchoolFields& school, std::string_view key);

struct Project {
    int version = 10;
    SchoolFields school;
    std::string training_category;  // first theory program's, for older readers
    std::string default_instructor; // first theory program's, for older readers
    Student student;
    std::vector<TheoryLesson> lessons; // first theory program's, for older readers
    std::vector<TheoryProgram> theory_programs;
    std::vector<ProtocolEntry> protocol_entries;
    std::vector<PracticeProgram> practice_programs;
    std::vector<FlatPracticeLesson> practice_lessons;
    // {"theory": [...], "practice": [...]}: the generated-document registry, kept as JSON
    // records here; only list or record values under those two keys are kept (records are the
    // forms of older files, unpacked by the registry's reader).
    Json generated_documents = Json::object();

    Json to_json() const;
    static Project from_json(const Json& j);
    bool operator==(const Project&) const = default;
};

// The school's settings file. Members this program does not know survive a load and save
// (`extra`, in the order they were read).
struct Settings {
    std::vector<std::string> instructors;
    Json vehicles = Json::array(); // records with `plate` and `category`
    SchoolFields school;
    Json extra = Json::object();
    // False only for a record read from JSON without a `school_owner` member: a project then
    // takes the director of studies as owner. The settings file always has the member once
    // read, since reading starts from the defaults.
    bool has_school_owner = true;

    Json to_json() const;
    static Settings from_json(const Json& j);
    bool operator==(const Settings&) const = default;
};

// JSON helpers shared by the record readers: a member as trimmed text (numbers and booleans
// in their JSON text, null and absent as empty), and membership tests that tolerate non-objects.
std::string json_text(const Json& j, std::string_view key, std::string_view fallback = {});
std::string json_value_text(const Json& value);
bool json_has(const Json& j, std::string_view key);

std::string trimmed(std::string_view text);

} // namespace korvel
