#pragma once

// The made-up driving school that the guide's pictures show: a home of its own in a temporary
// folder (its settings, its folder of projects, the helper's configuration), its candidates'
// DEE cards, and stand-ins for the browser the helper looks for. No name, number or address here
// belongs to a real person, school or service.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace korvel::guide {

// What the school's settings dialog is typed with, by the dialog's field names.
struct SchoolField {
    const char* field;
    const char* value;
};
const std::vector<SchoolField>& sample_school();
const QStringList& sample_instructors();
// "PLATE | CATEGORY" lines, as the vehicles dialog takes them.
const QStringList& sample_vehicles();

// The services' addresses: example.gr names, never the real ones.
inline const QString CERTIFICATION_SERVICE = QStringLiteral("https://vevaiosi.example.gr");
inline const QString TAXISNET_SIGN_IN = QStringLiteral("https://taxisnet.example.gr");
inline const QString DRIVING_SCHOOL_PORTAL = QStringLiteral("https://sxoles.example.gr");

struct SampleCandidate {
    std::string last_name;
    std::string first_name;
    std::string father_name;
    std::string tax_id;
    std::vector<std::string> protocols; // as the card prints them: "ΑΡ. ΠΡΩΤΟΚ.: 1001/2025 - B"
};
// The first candidate has a car and a motorcycle protocol; the others one each.
const std::vector<SampleCandidate>& sample_candidates();

class SampleOffice {
public:
    // Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and PATH into `root`, which must exist.
    explicit SampleOffice(const QString& root);

    QString home() const { return home_; }
    // The school's folder of projects, on the office's shared drive.
    QString projects_folder() const { return projects_; }
    // Where the declarations are written.
    QString declarations_folder() const { return declarations_; }
    // The folder of stand-in browser programs (also PATH).
    QString programs_folder() const { return programs_; }

    // Writes the candidate's certified DEE card and answers its path.
    QString write_card(const SampleCandidate& candidate) const;
    // A project of the school's folder: `file` under the projects folder.
    QString project_path(const QString& file) const;

private:
    QString home_;
    QString projects_;
    QString declarations_;
    QString programs_;
    QString cards_;
};

} // namespace korvel::guide
