#pragma once

// What the scenes do to the windows, as the office does it: waiting for a window to show, picking
// from a list, clicking a named button, typing a time and leaving the field.

#include "picture_taker.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace korvel::guide {

// The visible child of `parent` named `name`, once it shows (at most three seconds); null, and a
// counted failure, when it never does.
template <typename T>
T* wait_for(QWidget* parent, const char* name, PictureTaker& pictures) {
    T* found = nullptr;
    const QString object_name = QString::fromLatin1(name);
    const bool shown = QTest::qWaitFor(
        [&] {
            found = parent != nullptr ? parent->findChild<T*>(object_name) : nullptr;
            return found != nullptr && found->isVisible();
        },
        3000);
    if (!shown) {
        pictures.fail(QStringLiteral("the window «%1» did not show").arg(object_name));
        return nullptr;
    }
    QTest::qWait(50); // its first paint
    return found;
}

// Clicks the button `name` inside `parent`; false (counted) when there is none.
inline bool click(QWidget* parent, const char* name, PictureTaker& pictures) {
    auto* button = parent != nullptr ? parent->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    if (button == nullptr) {
        pictures.fail(QStringLiteral("no button «%1»").arg(QString::fromLatin1(name)));
        return false;
    }
    button->click();
    QCoreApplication::processEvents();
    return true;
}

// Picks `text` from a list as a click on the entry does.
inline bool pick(QComboBox* list, const QString& text, PictureTaker& pictures) {
    const int index = list != nullptr ? list->findText(text) : -1;
    if (index < 0) {
        pictures.fail(QStringLiteral("no entry «%1» in the list %2").arg(text, list ? list->objectName() : QString()));
        return false;
    }
    list->setCurrentIndex(index);
    Q_EMIT list->activated(index);
    return true;
}

// Types `keys` into a field over what it holds and leaves it with Return, as a time is typed.
inline void type_and_enter(QLineEdit* field, const QString& keys) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, keys);
    QTest::keyClick(field, Qt::Key_Return);
}

// Lets posted deletions (closed dialogs and windows) happen.
inline void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace korvel::guide
