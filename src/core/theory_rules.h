#pragma once

// The rules of a theory program that need no window: filling a lesson day's times, the date
// picker's default hours, the total hours, and the check a project must pass before a theory
// declaration or workbook is produced. None of them throws on bad data: text that does not
// read is a value of none, and the check reports it in words.

#include "core/records.h"

#include <QDate>

#include <cstddef>
#include <string>
#include <vector>

namespace korvel {

// When the row's start reads as a time and its end is empty, the end becomes start + 45
// minutes. Returns whether the row changed.
bool auto_end_time(TheoryLesson& row);

struct DayTimesResult {
    int filled = 0;     // rows of the day given times; 0 when the day was not filled
    std::string status; // the status line to show, empty when the day was not filled
};

// The times of a lesson day from its first start: up to four teaching hours of 45 minutes,
// with a 15-minute break after the first two (08:00 gives 08:00-08:45, 08:45-09:30,
// 09:45-10:30, 10:30-11:15). A trigger row that is not the first of its day only gets its
// automatic end time. An index outside the rows changes nothing.
DayTimesResult auto_fill_day_times(std::vector<TheoryLesson>& rows, std::size_t trigger);

// The date the picker opens on for a row: the row's date when it reads, else today.
QDate picker_start_date(const TheoryLesson& row, const QDate& today);

// The picker's preset hours for a row: how many rows already hold the day it opens on
// (1 to 4), or 1 when the row has no date or the count is outside 1-4.
int default_picker_hours(const std::vector<TheoryLesson>& rows, std::size_t index, const QDate& today);

// Every row with a readable date is one teaching hour, whatever its hours value says.
int total_hours(const std::vector<TheoryLesson>& rows);
std::string total_hours_text(int total);

// "Πρόγραμμα {number}", with " ({protocol} - {category})" when either is non-empty.
std::string program_label(const TheoryProgram& program, int number);

// Every violation of the theory rules in the whole project, in a fixed order: the candidate,
// then each program (its category, its rows, its days), then the order of the programs, and
// last the DEE creation moment. Empty when the project passes.
std::vector<std::string> validate_project(const Project& project);

// The order rule of validate_project (each program begins after the last lesson of the one
// before it ends), in its words, for the messages that name program `index` (from 0) as either of
// the two. Made for dating a program before its instructors are typed: a row counts when its date
// and times read with the end after the start, whatever else it holds.
std::vector<std::string> program_order_messages(const std::vector<TheoryProgram>& programs, std::size_t index);

// At most this many messages are listed before the export gate counts the rest.
inline constexpr std::size_t EXPORT_GATE_MAX_LINES = 18;

// The text of the export gate's error box: one "• " line per message, the ones past the
// first 18 counted on a last line.
std::string export_gate_text(const std::vector<std::string>& messages);

} // namespace korvel
