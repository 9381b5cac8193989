#pragma once

// A small project file and the fingerprints of its first theory and first practice declaration,
// worked out by hand from the fingerprint's definition rather than by our code: the declaration's
// narrowed project (one program; the candidate's protocol fields and its one protocol entry of
// exactly `protocol_number` and `requested_category` taken from that program), the payload of
// `fingerprint_version`, `document_type`, `student` less `source_pdf` (every member of the
// candidate record present, as the lesson book assembles it), the ten school members and
// the one kind of programs, written as canonical JSON (keys sorted at every depth, no blanks,
// \n \t \" escaped, non-ASCII as itself, 1 and 2.5 as written).
//
// The digests were computed outside this code base from the canonical texts below:
//   printf '%s' "$(cat theory.txt)" | sha256sum | tr a-f A-F
// where theory.txt (and practice.txt) hold the text exactly as written between R"( and )".

namespace korvel::test {

// Two protocols; the description holds a tab and quotation marks, the stamp a line feed, and one
// lesson_id is a whole number while the other is not.
inline constexpr const char* HAND_PROJECT_JSON = R"({
  "version": 10,
  "school_name": "Σχολή Οδηγών «Άλφα»",
  "school_owner": "",
  "study_director": "Κώστας Διευθυντής",
  "school_stamp_extra": "Γραμμή 1\nΓραμμή 2",
  "student": {
    "last_name": "Νικολάου",
    "first_name": "Μαρία",
    "afm": "123456789",
    "issue_date": "01/05/2025",
    "created_at": "01/05/2025 10:00:00",
    "protocol_number": "111/2025 | 222/2025",
    "requested_category": "B / A1",
    "protocol_raw": "111/2025 B\n222/2025 A1",
    "source_pdf": "/home/office/Tavrin/documents/dee.pdf",
    "protocol_entries": [
      {"protocol_number": "111/2025", "requested_category": "B", "protocol_raw": "111/2025 B"},
      {"protocol_number": "222/2025", "requested_category": "A1", "protocol_raw": "222/2025 A1"}
    ]
  },
  "theory_programs": [
    {"protocol_number": "111/2025", "requested_category": "B", "protocol_raw": "111/2025 B",
     "training_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "default_instructor": "Γεωργίου", "same_instructor": true,
     "lessons": [
       {"date": "10/05/2025", "instructor": "Γεωργίου", "kind": "ΚΟΚ 1", "hours": "1", "start": "08:00",
        "end": "08:45", "description": "Σήμανση\t\"STOP\"", "lesson_id": 1},
       {"date": "10/05/2025", "instructor": "Γεωργίου", "kind": "ΚΟΚ 1", "hours": "1", "start": "08:45",
        "end": "09:30", "description": "", "lesson_id": 2.5}
     ]},
    {"protocol_number": "222/2025", "requested_category": "A1", "protocol_raw": "222/2025 A1",
     "training_category": "ΜΟΤΟ", "default_instructor": "", "same_instructor": false, "lessons": []}
  ],
  "practice_programs": [
    {"protocol_number": "111/2025", "requested_category": "B", "protocol_raw": "111/2025 B",
     "training_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "practice_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β",
     "default_instructor": "Γεωργίου",
     "lessons": [
       {"date": "12/05/2025", "vehicle": "ΙΚΑ-1234", "category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "instructor": "Γεωργίου",
        "teaching_hours": "2", "start": "08:00", "end": "09:30"}
     ]}
  ],
  "generated_documents": {"theory": [], "practice": []}
})";

inline constexpr const char* HAND_THEORY_CANONICAL =
    R"({"document_type":"theory","fingerprint_version":1,"school":{"school_address":"","school_afm":"","school_doy":"","school_email":"","school_licences":"","school_name":"Σχολή Οδηγών «Άλφα»","school_owner":"","school_phone":"","school_stamp_extra":"Γραμμή 1\nΓραμμή 2","study_director":"Κώστας Διευθυντής"},"student":{"afm":"123456789","birth_date":"","created_at":"01/05/2025 10:00:00","document_code":"","driving_licence_categories":"","driving_licence_number":"","expiry_date":"","father_name":"","first_name":"Μαρία","identity_document":"","issue_date":"01/05/2025","last_name":"Νικολάου","protocol_entries":[{"protocol_number":"111/2025","requested_category":"B"}],"protocol_number":"111/2025","protocol_raw":"111/2025 B","requested_category":"B","theory_language":""},"theory_programs":[{"default_instructor":"Γεωργίου","lessons":[{"date":"10/05/2025","description":"Σήμανση\t\"STOP\"","end":"08:45","hours":"1","instructor":"Γεωργίου","kind":"ΚΟΚ 1","lesson_id":1,"start":"08:00"},{"date":"10/05/2025","description":"","end":"09:30","hours":"1","instructor":"Γεωργίου","kind":"ΚΟΚ 1","lesson_id":2.5,"start":"08:45"}],"protocol_number":"111/2025","protocol_raw":"111/2025 B","requested_category":"B","same_instructor":true,"training_category":"ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}]})";

inline constexpr const char* HAND_THEORY_DIGEST = "0A31A144BE69114A82518EBF81D688D7FE8F6194D6A797BBEE425CEE7AE017E9";

inline constexpr const char* HAND_PRACTICE_CANONICAL =
    R"({"document_type":"practice","fingerprint_version":2,"practice_programs":[{"default_instructor":"Γεωργίου","lessons":[{"category":"ΕΡΑΣΙΤΕΧΝΙΚΗ Β","date":"12/05/2025","end":"09:30","instructor":"Γεωργίου","start":"08:00","teaching_hours":"2","vehicle":"ΙΚΑ-1234"}],"practice_category":"ΕΡΑΣΙΤΕΧΝΙΚΗ Β","protocol_number":"111/2025","protocol_raw":"111/2025 B","requested_category":"B","training_category":"ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}],"school":{"school_address":"","school_afm":"","school_doy":"","school_email":"","school_licences":"","school_name":"Σχολή Οδηγών «Άλφα»","school_owner":"","school_phone":"","school_stamp_extra":"Γραμμή 1\nΓραμμή 2","study_director":"Κώστας Διευθυντής"},"student":{"afm":"123456789","birth_date":"","created_at":"01/05/2025 10:00:00","document_code":"","driving_licence_categories":"","driving_licence_number":"","expiry_date":"","father_name":"","first_name":"Μαρία","identity_document":"","issue_date":"01/05/2025","last_name":"Νικολάου","protocol_entries":[{"protocol_number":"111/2025","requested_category":"B"}],"protocol_number":"111/2025","protocol_raw":"111/2025 B","requested_category":"B","theory_language":""}})";

inline constexpr const char* HAND_PRACTICE_DIGEST = "830B7913C8BFC7DA257124E83C7F2F23B3CC85ECEDB563EF1FFCA508EE6F7662";

} // namespace korvel::test
