#pragma once

// The lesson book's look: a flat theme (Fusion, the window colour, the application font) and
// the named styles the windows use (Card, Title, Header, Accent, Ready, Warning, White, Status...).
// A widget takes a named style through set_style_name, which sets its colours and font at once;
// everything else gets the defaults.

#include <QColor>
#include <QString>

class QApplication;
class QWidget;

namespace korvel::ui {

// "Segoe UI" where it is installed, otherwise a sans family that covers Greek.
QString ui_font_family();
// "Consolas" where it is installed, otherwise a monospaced family that covers Greek.
QString ui_mono_font_family();

// Fusion with the named frames and button padding, the application font and the window colour.
// Safe to call more than once.
void apply_app_style(QApplication& app);

// Sets the named style (also kept as the widget's "kstyle" property); an unknown or empty name
// takes the widget back to the defaults.
void set_style_name(QWidget* widget, const char* name);

// Text colour and, when valid, a background filled behind the widget.
void set_colours(QWidget* widget, const QColor& text, const QColor& background = QColor());

// Width of `chars` digits "0" in a widget's font: widths are given in characters.
int char_width(const QWidget* widget, int chars);

} // namespace korvel::ui
