#pragma once

// Typing as a person does at a real keyboard: one key press and release per character, the blank
// as the space bar, Greek letters with their own key codes, and the event loop running between
// keys, where the windows' idle-time refreshes run. QTest::keyClicks types only Latin-1 and runs
// nothing between keys, so a refresh that spoils a half-typed value goes unseen with it.

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace korvel::testing {

inline void type_keys(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // Letter keys carry the code of the capital letter, as the window system reports them.
        const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
        QTest::qWait(2);
    }
}

} // namespace korvel::testing
