/*
 * Supplies the invented school's data and builds the folders it lives in. The constructor creates
 * the folder tree, then points the process's environment at it, so it has to run before anything
 * reads settings or looks for a browser. The scenes then ask for a candidate's card, which is
 * written as a PDF into the office's own download folder, and open it by the path returned. The
 * sample lists are built on first use and shared by reference for the rest of the run.
 */
#include "sample_office.h"

#include "fixtures/dee_fixture.h"

#include <QDir>
#include <QFile>

namespace korvel::guide {

const std::vector<SchoolField>& sample_school() {
    static const std::vector<SchoolField> fields = {
        {"school_name", "ΣΧΟΛΗ ΟΔΗΓΩΝ «ΔΟΚΙΜΗ»"},
        {"school_licences", "Άδεια σχολής 000/2020 · ΚΕΘΕΥΟ 000"},
        {"school_address", "Οδός Παραδείγματος 1, 000 00 Δοκιμούπολη"},
        {"school_phone", "200 000 0000"},
        {"school_email", "grafeio@dokimi.example"},
        {"school_afm", "000000000"},
        {"school_doy", "ΔΟΥ Δοκιμούπολης"},
        {"study_director", "Ελένη Υποδείγματος"},
        {"school_owner", "Γεώργιος Παραδειγματάκης"},
    };
    return fields;
}

const QStringList& sample_instructors() {
    static const QStringList instructors = {QStringLiteral("1001 / Δοκιμάκης Πέτρος / ΕΦΚΑ"),
                                            QStringLiteral("1002 / Παραδείγματος Άννα / ΕΦΚΑ")};
    return instructors;
}

const QStringList& sample_vehicles() {
    static const QStringList vehicles = {QStringLiteral("ΔΟΚ-1001 | ΕΡΑΣΙΤΕΧΝΙΚΗ Β"),
                                         QStringLiteral("ΔΟΚ-2002 | ΜΟΤΟ A1")};
    return vehicles;
}

const std::vector<SampleCandidate>& sample_candidates() {
    // The order matters, since the scenes pick candidates by index. Each tax_id needs at least
    // four characters, because write_card() cuts its last four.
    static const std::vector<SampleCandidate> candidates = {
        {"ΔΟΚΙΜΙΔΗΣ", "ΝΙΚΟΛΑΟΣ", "ΠΕΤΡΟΣ", "000000011", {"ΑΡ. ΠΡΩΤΟΚ.: 1001/2025 - B", "ΑΡ. ΠΡΩΤΟΚ.: 1002/2025 - A1"}},
        {"ΥΠΟΔΕΙΓΜΑΤΟΥ", "ΜΑΡΙΑ", "ΙΩΑΝΝΗΣ", "000000022", {"ΑΡ. ΠΡΩΤΟΚ.: 1003/2025 - B"}},
        {"ΠΑΡΑΔΕΙΓΜΑΤΑΚΗΣ", "ΓΕΩΡΓΙΟΣ", "ΑΝΤΩΝΙΟΣ", "000000033", {"ΑΡ. ΠΡΩΤΟΚ.: 1004/2025 - B"}},
        {"ΠΡΟΤΥΠΟΥ", "ΑΝΝΑ", "ΔΗΜΗΤΡΙΟΣ", "000000044", {"ΑΡ. ΠΡΩΤΟΚ.: 1005/2025 - B"}},
    };
    return candidates;
}

SampleOffice::SampleOffice(const QString& root) {
    const QDir dir(root);
    home_ = dir.filePath(QStringLiteral("home"));
    projects_ = QDir(home_).filePath(QStringLiteral("Κοινόχρηστος/Σχολή Δοκιμή/Έργα"));
    declarations_ = QDir(home_).filePath(QStringLiteral("Κοινόχρηστος/Σχολή Δοκιμή/Δηλώσεις"));
    cards_ = QDir(home_).filePath(QStringLiteral("Λήψεις/ΔΕΕ"));
    programs_ = dir.filePath(QStringLiteral("programs"));
    for (const QString& folder : {projects_, declarations_, cards_, programs_}) {
        // mkpath creates the missing parents too, so home itself comes into being with the
        // projects folder.
        QDir().mkpath(folder);
    }
    // These variables hold for the whole process. The data and config folders sit beside home, not
    // inside it, and are only named here, not created.
    qputenv("HOME", home_.toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    // The helper finds Firefox and its driver here, whatever this machine has installed.
    for (const char* name : {"firefox", "geckodriver"}) {
        QFile program(QDir(programs_).filePath(QString::fromLatin1(name)));
        // A script that does nothing and reports success. The owner's execute permission is what
        // lets a search of PATH accept it as a program.
        if (program.open(QIODevice::WriteOnly)) {
            program.write("#!/bin/sh\nexit 0\n");
            program.close();
            program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    // Replaces PATH instead of adding to it; otherwise a browser installed on the machine could
    // still be found.
    qputenv("PATH", programs_.toUtf8());
}

QString SampleOffice::write_card(const SampleCandidate& candidate) const {
    fixtures::DeeFixture card;
    card.last_name = candidate.last_name;
    card.first_name = candidate.first_name;
    card.father_name = candidate.father_name;
    card.birth_date = "12/04/2006";
    card.identity_document = "ΧΧ 000000";
    card.afm = candidate.tax_id;
    card.issue_date = "01/09/2025";
    card.expiry_date = "01/09/2026";
    card.protocols = candidate.protocols;
    card.created_at = "01/09/2025 10:15:42";
    // Tax id 000000011 has nine characters, so the cut starts at 5 and gives ΔΟΚ-2025-0011. With
    // fewer than four characters the start would wrap round and substr would throw.
    card.document_code = "ΔΟΚ-2025-" + candidate.tax_id.substr(candidate.tax_id.size() - 4);
    // The file is named by last name alone, so two candidates who share one would share a path.
    const QString path = QDir(cards_).filePath(QString::fromStdString(candidate.last_name) + QStringLiteral(".pdf"));
    fixtures::write_dee_pdf(path.toStdString(), card);
    return path;
}

QString SampleOffice::project_path(const QString& file) const {
    return QDir(projects_).filePath(file);
}

} // namespace korvel::guide
