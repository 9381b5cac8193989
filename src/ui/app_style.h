#pragma once

// The lesson book's look: a flat theme and one style sheet with the named styles the windows
// use (Card, Title, Header, Accent, Ready, Warning, White, Status). A widget takes a named style
// through set_style_name; everything else gets the defaults.

#include <QString>

class QApplication;
class QWidget;

namespace korvel::ui {

// "Segoe UI" where it is installed, otherwise a sans family that covers Greek.
QString ui_font_family();
// "Consolas" where it is installed, otherwise a monospaced family that covers Greek.
QString ui_mono_font_family();

// Fusion, the application font and the style sheet. Safe to call more than once.
void apply_app_style(QApplication& app);

QString app_style_sheet();

void set_style_name(QWidget* widget, const char* name);

// Width of `chars` digits "0" in a widget's font: widths are given in characters.
int char_width(const QWidget* widget, int chars);

} // namespace korvel::ui
