/*
 * Pins down the canonical JSON text byte by byte, first for whole values and then for doubles
 * alone. Members are sorted, no spaces are written, and each number has a single spelling, so
 * equal values give equal bytes.
 */
#include "storage/canonical_json.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(CanonicalJson, WritesTheExactBytes) {
    // Keys sort by their UTF-8 bytes: "A" before "a", and é (C3 A9) before Ω (CE A9) before ω (CF
    // 89). Strings holding control characters are given with a length, since a plain literal would
    // end at the zero byte.
    const struct {
        Json value;
        const char* expected;
    } cases[] = {
        {Json::parse(R"({"b": 1, "a": [true, false, null], "A": {"z": 0, "y": -3}})"),
         R"({"A":{"y":-3,"z":0},"a":[true,false,null],"b":1})"},
        {Json("quote \" backslash \\ slash /"), R"("quote \" backslash \\ slash /")"},
        {Json("\b\f\n\r\t"), R"("\b\f\n\r\t")"},
        {Json(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\x7f\""},
        {Json(std::string("nul\0end", 7)), R"("nul\u0000end")"},
        {Json("Παπαδόπουλος € 😀 \u2028"), "\"Παπαδόπουλος € 😀 \u2028\""},
        {Json::parse("[1.0, 0.75, 1e-05, 1e+16, 1e16, 2.5e-7, 123456789.125, 1e15, 0.0001, -0.0, 0.1]"),
         "[1.0,0.75,1e-05,1e+16,1e+16,2.5e-07,123456789.125,1000000000000000.0,0.0001,-0.0,0.1]"},
        {Json::parse("[0, -7, 18446744073709551615, -9223372036854775808, 1e308, 5e-324, 1.7976931348623157e308]"),
         "[0,-7,18446744073709551615,-9223372036854775808,1e+308,5e-324,1.7976931348623157e+308]"},
        {Json::parse(R"({"ω": 1, "a": 2, "Ω": 3, "é": 4, "z": 5})"), R"({"a":2,"z":5,"é":4,"Ω":3,"ω":1})"},
        {Json::object(), "{}"},
        {Json::array(), "[]"},
        {Json::parse(R"([[], {}, [{"k": []}]])"), R"([[],{},[{"k":[]}]])"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonical_json(c.value), c.expected);
    }
}

TEST(CanonicalJson, DoublesTakeTheShortestFormThatReadsBack) {
    // 0.1 + 0.2 needs all 17 digits to read back, while 100.0 keeps ".0" to stay a double.
    // 9999999999999998.0 is still below 1e16 and is written out; larger values, such as 1e22, take
    // an exponent.
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {100.0, "100.0"},
        {1e22, "1e+22"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {-1.5e-10, "-1.5e-10"},
        {0.00012, "0.00012"},
        {9999999999999998.0, "9999999999999998.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonical_double(c.value), c.expected);
    }
}
