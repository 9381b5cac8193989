#pragma once

// Qt 6.4 ships no Greek translations, so the toolkit's own texts (standard buttons, the file
// dialog's labels and tool tips, the scroll bar's menu) would reach the user in English. This
// translator answers those texts in Greek; install it once, before any window is built.

class QCoreApplication;

namespace korvel::ui {

void install_greek_qt_texts(QCoreApplication& app);

} // namespace korvel::ui
