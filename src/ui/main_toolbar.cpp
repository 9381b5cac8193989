/*
 * Builds two rows of push buttons inside a frame and keeps a pointer to each in a public member,
 * so the owner can connect clicks and change texts. One helper lambda makes the buttons, and the
 * order of its calls is their order on screen from left to right. No signal is connected here, so
 * a new button does nothing until the owner connects it.
 */
#include "ui/main_toolbar.h"

#include "ui/app_style.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::ui {

MainToolbar::MainToolbar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("main_toolbar"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(7);
    auto* first = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    first->setSpacing(4);
    second->setSpacing(4);
    rows->addLayout(first);
    rows->addLayout(second);

    // The toolbar is the parent, so Qt deletes the buttons with it and the public pointers must
    // not be used after that. The name goes through fromLatin1, so it has to stay plain ASCII; the
    // Greek text comes in as a QString.
    const auto button = [this](QHBoxLayout* row, const char* name, const QString& text, bool accent = false) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        if (accent) {
            set_style_name(b, "Accent");
        }
        row->addWidget(b);
        return b;
    };

    open_pdf = button(first, "open_pdf", QStringLiteral("Άνοιγμα PDF ΔΕΕ"), true);
    new_project = button(first, "new_project", QStringLiteral("Νέο"));
    save_project = button(first, "save_project", QStringLiteral("Αποθήκευση έργου"));
    open_project = button(first, "open_project", QStringLiteral("Άνοιγμα έργου"));
    export_excel = button(first, "export_excel", QStringLiteral("Εξαγωγή Excel"));
    theory_declarations = button(first, "theory_declarations", QStringLiteral("Δημιουργία δηλώσεων θεωρητικών"));
    practice_lessons = button(first, "practice_lessons", QStringLiteral("Πρακτικά μαθήματα"), true);
    candidates = button(first, "candidates", QStringLiteral("Υποψήφιοι"));
    // The stretch takes the spare width, which keeps the buttons of this row together at the left.
    first->addStretch(1);

    kyvra_basic = button(second, "kyvra_basic", QStringLiteral("Kyvra Basic"));
    kyvra_pro = button(second, "kyvra_pro", QStringLiteral("Vevodev Izidiv Ezu"));
    help_toggle = button(second, "help_toggle", QStringLiteral("Οδηγίες θεωρητικών ▼"));
    focus_toggle = button(second, "focus_toggle", QStringLiteral("Μεγέθυνση πίνακα ⛶"));
    // Placed between the buttons, this stretch pushes the three that follow to the right edge.
    second->addStretch(1);
    // The object name differs from the member name here and on the next button, so a lookup by
    // name needs "edit_instructors".
    instructors = button(second, "edit_instructors", QStringLiteral("Ρύθμιση διδασκόντων"));
    school_settings = button(second, "edit_school_settings", QStringLiteral("Ρυθμίσεις σχολής"));
    user_guide = button(second, "user_guide", QStringLiteral("Βοήθεια"));
    user_guide->setToolTip(QStringLiteral("Οδηγός χρήσης (F1)"));
}

} // namespace korvel::ui
