/*
 * Gives the current date and time from one replaceable function kept in a static, or from the
 * system clock while that is empty.
 */
#include "ui/clock.h"

namespace korvel::ui {
namespace {

std::function<QDateTime()>& clock_function() {
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

QDateTime now() {
    const auto& clock = clock_function();
    return clock ? clock() : QDateTime::currentDateTime();
}

QDate today() {
    return now().date();
}

void set_clock(std::function<QDateTime()> clock) {
    clock_function() = std::move(clock);
}

} // namespace korvel::ui
