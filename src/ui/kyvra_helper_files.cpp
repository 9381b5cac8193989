// The PDF choice, the download folder and the newest certified PDF in it.

#include "helper/helper_settings.h"
#include "ui/kyvra_helper_app.h"
#include "ui/kyvra_helper_events.h"
#include "ui/user_dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <vector>

namespace korvel::ui {

// Lets the user pick the PDF to certify, opens the download folder and finds and opens the newest
// certified PDF in that folder. The search runs on demand: after a failed run and when the
// remembered path in last_verified_pdf_ is missing or no longer a file. Folders and files are
// opened through open_url_, and an unset or refusing one ends in an error box.
void KyvraHelperApp::choose_pdf() {
    const QString path = dialogs_->open_file(this, QStringLiteral("Επιλέξτε το PDF για βεβαίωση"), pdf_file_types());
    if (!path.isEmpty()) {
        pdf_entry_->setText(QDir::toNativeSeparators(path));
    }
}

// Creates the folder first, so the button also works before anything was saved there. The flag
// only sets the spacing in the error box: true puts an empty line above the path, false starts it
// on the next line.
void KyvraHelperApp::open_download_folder(const QString& title, bool blank_line_before_path) {
    const std::filesystem::path folder = helper::download_directory(edition_);
    QString reason;
    std::error_code error;
    // A folder that already exists is no error here, so reason is filled only when it could not be
    // created.
    std::filesystem::create_directories(folder, error);
    if (error) {
        reason = QString::fromLocal8Bit(error.message());
    } else if (!open_url_ || !open_url_(QUrl::fromLocalFile(text_of(helper::path_utf8(folder))))) {
        reason = QStringLiteral("Δεν βρέθηκε εφαρμογή για το άνοιγμα του φακέλου.");
    }
    if (reason.isEmpty()) {
        return;
    }
    dialogs_->error(this, title,
                    QStringLiteral("Δεν ήταν δυνατό να ανοίξει ο φάκελος:") +
                        (blank_line_before_path ? QStringLiteral("\n\n") : QStringLiteral("\n")) + path_text(folder) +
                        QStringLiteral("\n\n") + reason);
}

// Collects candidates by extension and time first, then reads file contents from the newest down,
// stopping at the first real PDF. A folder that cannot be listed, such as one not created yet,
// gives no value.
std::optional<std::filesystem::path> KyvraHelperApp::latest_verified_pdf(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<std::pair<fs::file_time_type, fs::path>> pdfs;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            return std::nullopt;
        }
        const fs::path& path = it->path();
        std::string extension = helper::path_utf8(path.extension());
        // The lambda takes unsigned char because tolower is undefined for negative values, which
        // the bytes of a non-ASCII extension can be. ".PDF" becomes ".pdf" and matches.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::error_code entry_error;
        if (extension != ".pdf" || !it->is_regular_file(entry_error)) {
            continue;
        }
        const fs::file_time_type modified = it->last_write_time(entry_error);
        // A file whose time cannot be read is left out rather than ending the search.
        if (!entry_error) {
            pdfs.emplace_back(modified, path);
        }
    }
    // Newest first: files changed at 10:00, 12:00 and 11:00 are tried as 12:00, 11:00, 10:00.
    std::stable_sort(pdfs.begin(), pdfs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [modified, path] : pdfs) {
        std::ifstream file(path, std::ios::binary);
        std::array<char, 5> head{};
        // The first five bytes must be the PDF signature. A file shorter than that fails the read
        // and the next older one is tried.
        if (file && file.read(head.data(), head.size()) && std::string_view(head.data(), head.size()) == "%PDF-") {
            std::error_code absolute_error;
            fs::path absolute = fs::absolute(path, absolute_error);
            return absolute_error ? path : absolute;
        }
    }
    return std::nullopt;
}

void KyvraHelperApp::open_last_verified_pdf() {
    std::error_code error;
    // A remembered file that was moved or deleted triggers a new search, whose result replaces the
    // old path even when it is empty.
    if (!last_verified_pdf_ || !std::filesystem::is_regular_file(*last_verified_pdf_, error)) {
        last_verified_pdf_ = latest_verified_pdf(helper::download_directory(edition_));
    }
    if (!last_verified_pdf_) {
        open_verified_button_->setEnabled(false);
        dialogs_->information(this, QStringLiteral("Βεβαιωμένο PDF"),
                              QStringLiteral("Δεν βρέθηκε αποθηκευμένο βεβαιωμένο PDF."));
        return;
    }
    const std::filesystem::path pdf = *last_verified_pdf_;
    if (!open_url_ || !open_url_(QUrl::fromLocalFile(text_of(helper::path_utf8(pdf))))) {
        dialogs_->error(this, QStringLiteral("Βεβαιωμένο PDF"),
                        QStringLiteral("Δεν ήταν δυνατό να ανοίξει το αρχείο:\n") + path_text(pdf));
        return;
    }
    set_status(QStringLiteral("Άνοιξε το βεβαιωμένο PDF: ") + text_of(helper::path_utf8(pdf.filename())));
}

} // namespace korvel::ui
