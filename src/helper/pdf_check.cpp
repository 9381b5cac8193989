/*
 * Turns path text into a canonical path, or throws at the first check that fails. Spaces and
 * quotes go before "~" is expanded, because a leading quote would hide the tilde. Existence,
 * extension and size are checked before the file is opened, and only its first five bytes are
 * read, so a PDF damaged further on still passes.
 */
#include "helper/pdf_check.h"

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"

#include <QString>

#include <cstring>
#include <fstream>

namespace korvel::helper {

namespace {

// Text made only of quotes comes back empty: for two quotes, first reaches 2, equal to last, and
// the second loop does not run.
std::string clean_path_text(const std::string& text) {
    const QString trimmed = QString::fromUtf8(text).trimmed();
    qsizetype first = 0;
    qsizetype last = trimmed.size();
    while (first < last && trimmed[first] == u'"') {
        ++first;
    }
    while (last > first && trimmed[last - 1] == u'"') {
        --last;
    }
    return trimmed.mid(first, last - first).toStdString();
}

std::filesystem::path expand_home(const std::string& text) {
    if (text == "~") {
        return home_folder();
    }
    if (text.starts_with("~/") || text.starts_with("~\\")) {
        // The separator is dropped too: a rooted right-hand side would make operator/ discard the
        // home folder.
        return home_folder() / utf8_path(text.substr(2));
    }
    return utf8_path(text);
}

} // namespace

std::filesystem::path validate_pdf(const std::string& path_text) {
    if (QString::fromUtf8(path_text).trimmed().isEmpty()) {
        throw AutomationError("Επιλέξτε πρώτα ένα αρχείο PDF.");
    }
    const std::filesystem::path path = expand_home(clean_path_text(path_text));
    std::error_code ec;
    // Quotes alone pass the blank check above and end here as an empty path.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        throw AutomationError("Το επιλεγμένο αρχείο δεν υπάρχει.");
    }
    if (QString::fromStdString(path_utf8(path.extension())).toLower() != QStringLiteral(".pdf")) {
        throw AutomationError("Το αρχείο πρέπει να έχει κατάληξη .pdf.");
    }
    // A failure stays in ec and is reported below as an unreadable file.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > MAX_PDF_BYTES) {
        throw AutomationError("Το PDF είναι μεγαλύτερο από το επιτρεπόμενο όριο των 5 MB.");
    }
    std::ifstream in(path, std::ios::binary);
    char head[5] = {};
    if (ec || !in || !in.read(head, sizeof(head))) {
        // Fewer than five bytes can be read from an empty or truncated file, which is no PDF.
        if (in.is_open() && !in.bad() && !ec) {
            throw AutomationError("Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF.");
        }
        throw AutomationError("Το PDF δεν μπορεί να διαβαστεί.");
    }
    if (std::memcmp(head, "%PDF-", sizeof(head)) != 0) {
        throw AutomationError("Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF.");
    }
    return std::filesystem::canonical(std::filesystem::absolute(path));
}

} // namespace korvel::helper
