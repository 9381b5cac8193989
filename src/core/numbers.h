#pragma once

// Numbers read from and written into records, declarations, workbooks and messages. They never
// follow the process locale: a Greek desktop's decimal comma must not turn "1.5" into 1 or a
// check's "4.00" into "4,00". Where a text shows a decimal comma, the caller puts it there.

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// `value` with exactly `decimals` digits after a decimal point ("4.00"); "-0.00" is written "0.00".
std::string fixed_decimals(double value, int decimals);

// A plain decimal number with a point ("1.5", "-2", ".75", "3e2"), surrounding blanks allowed;
// nothing for any other text, hexadecimal, "inf" and "nan" included.
std::optional<double> read_decimal(std::string_view text);

} // namespace korvel
