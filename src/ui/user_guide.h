#pragma once

// The user guide ("Οδηγός χρήσης"): HTML pages with pictures that lie beside the program as the
// catalogue does (share/korvel/guide once installed on Linux, data\guide beside the programs on
// Windows, the build tree's data/guide while developing). F1 and the "Βοήθεια" buttons of the
// lesson book and of the helper open its first page in the system's browser, offline.

#include <QString>
#include <QStringList>

#include <functional>

class QShortcut;
class QUrl;
class QWidget;

namespace korvel::ui {

class UserDialogs;

// The folders that may hold the guide, in the catalogue's order, each ending in "guide".
QStringList user_guide_folders();
// The guide's first page (index.html) in the first of `folders` that holds one; empty when none does.
QString user_guide_index(const QStringList& folders = user_guide_folders());

// Hands a URL to the system (a browser for a web page); false when nothing took it.
using GuideOpener = std::function<bool(const QUrl&)>;

// Opens the guide's first page with `open` (the desktop's own opener when empty). A guide that is
// not there, or that nothing could open, is said in a Greek message owned by `parent`; false then.
bool open_user_guide(QWidget* parent, UserDialogs& dialogs, const GuideOpener& open = {},
                     const QStringList& folders = user_guide_folders());

// F1 anywhere in `window` (its own top-level windows, which have their own, aside) calls `action`.
QShortcut* add_help_key(QWidget* window, std::function<void()> action);

} // namespace korvel::ui
