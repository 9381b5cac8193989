#pragma once

// "Now" for the windows: the system clock, unless a test has set its own.

#include <QDate>
#include <QDateTime>

#include <functional>

namespace korvel::ui {

QDateTime now();
QDate today();

// A test's clock; an empty function restores the system clock.
void set_clock(std::function<QDateTime()> clock);

} // namespace korvel::ui
