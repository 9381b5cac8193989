/*
 * Finds the guide's first page on disk and hands it to the system as a local file URL.
 * open_user_guide gets the page from user_guide_index, and both of its failure paths show a dialog
 * before returning false, so callers need no message of their own. The page is looked up again on
 * each call.
 */
#include "ui/user_guide.h"

#include "core/catalogue.h"
#include "ui/user_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

namespace korvel::ui {
namespace {

const QString TITLE = QStringLiteral("Οδηγός χρήσης");
const QString FIRST_PAGE = QStringLiteral("index.html");

} // namespace

QStringList user_guide_folders() {
    QStringList folders;
    for (const QString& folder : catalogue_search_dirs(QStringLiteral(KORVEL_BUILD_DATA_DIR))) {
        // cleanPath folds doubled slashes: a folder "/opt/k/" gives "/opt/k//guide", kept as
        // "/opt/k/guide".
        folders << QDir::cleanPath(folder + QStringLiteral("/guide"));
    }
    return folders;
}

QString user_guide_index(const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo page(QDir(folder), FIRST_PAGE);
        // False for a missing path and for a directory of that name, so the search moves on to the
        // next folder.
        if (page.isFile()) {
            return page.absoluteFilePath();
        }
    }
    return {};
}

bool open_user_guide(QWidget* parent, UserDialogs& dialogs, const GuideOpener& open, const QStringList& folders) {
    const QString index = user_guide_index(folders);
    if (index.isEmpty()) {
        QStringList searched;
        for (const QString& folder : folders) {
            searched << QDir::toNativeSeparators(folder);
        }
        dialogs.error(parent, TITLE,
                      QStringLiteral("Ο οδηγός χρήσης δεν βρέθηκε δίπλα στο πρόγραμμα. Εγκαταστήστε ξανά την "
                                     "εφαρμογή.\n\nΑναζητήθηκε στους φακέλους:\n") +
                          searched.join(QLatin1Char('\n')));
        return false;
    }
    // On Windows the shell gives the page to the default browser; elsewhere the desktop's handler.
    const QUrl url = QUrl::fromLocalFile(index);
    // Calling an empty std::function throws, so `open` is tested first.
    const bool opened = open ? open(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        dialogs.error(parent, TITLE,
                      QStringLiteral("Δεν ήταν δυνατό να ανοίξει ο οδηγός χρήσης: δεν βρέθηκε πρόγραμμα "
                                     "περιήγησης.\n\n") +
                          QDir::toNativeSeparators(index));
    }
    return opened;
}

QShortcut* add_help_key(QWidget* window, std::function<void()> action) {
    // The window owns the shortcut and deletes it with itself, so whatever `action` captures must
    // live as long as the window.
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window, std::move(action));
    key->setContext(Qt::WindowShortcut);
    return key;
}

} // namespace korvel::ui
