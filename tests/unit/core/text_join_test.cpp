/*
 * Checks that empty strings are dropped before separators are placed, so an empty list, a list of
 * empty strings or a gap at any position leaves no stray " | ".
 */
#include "core/text_join.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(TextJoin, skipsEmptyPartsWithoutDanglingSeparators) {
    struct Case {
        std::vector<std::string> parts;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"", ""}, ""},
        {{"Α"}, "Α"},
        {{"", "Β", ""}, "Β"},
        {{"123", "", "Β"}, "123 | Β"},
        {{"123", "Α", "Β"}, "123 | Α | Β"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(join_non_empty(c.parts, " | "), c.expected);
    }
}

} // namespace
} // namespace korvel
