#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The non-empty parts in order with `separator` between them: a missing particular leaves no
// doubled or dangling separator in a heading, a file name or a protocol list.
std::string join_non_empty(const std::vector<std::string>& parts, std::string_view separator);

} // namespace korvel
