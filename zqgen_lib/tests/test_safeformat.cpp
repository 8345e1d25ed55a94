/*
 * Checks safeFormat, a printf-like formatter that compares each conversion with the type of its
 * value before it produces text. A table runs accepted and refused formats through one loop, and a
 * second test checks long results. Success appends to the output; a refusal leaves the output
 * alone and fills the error text instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqgen_lib/text/safeformat.h"

namespace zq {
namespace {

// One table row. For refused formats expected needs to hold only the beginning of the error, so
// the rest of a message may change freely.
struct FormatCase {
    const char* format;
    std::vector<SafeFormatArg> args;
    bool ok;
    const char* expected;  // the text, or the start of the error
};

TEST(SafeFormat, ConversionsAreCheckedAgainstTheirValues)
{
    // In the mixed row 2.25 is an exact tie, rounded to the even digit as 2.2 and padded to width
    // 5. %u shows -1 as 2^32 - 1. Surplus values are ignored, but a missing one is an error.
    const FormatCase cases[] = {
        {"%d%%", {SafeFormatArg::ofInt(50)}, true, "50%"},
        {"50%%", {}, true, "50%"},
        {"%5.1f|%-4d|%x|%c", {SafeFormatArg::ofFloat(2.25), SafeFormatArg::ofInt(7), SafeFormatArg::ofInt(255),
                              SafeFormatArg::ofInt('A')}, true, "  2.2|7   |ff|A"},
        {"%ld %lld %hd", {SafeFormatArg::ofInt(-1), SafeFormatArg::ofInt(2), SafeFormatArg::ofInt(3)}, true, "-1 2 3"},
        {"%s and %s", {SafeFormatArg::ofText("a"), SafeFormatArg::ofIntOrText(5, "b")}, true, "a and b"},
        {"%s", {SafeFormatArg::ofText(nullptr)}, true, "(null)"},
        {"%u", {SafeFormatArg::ofInt(-1)}, true, "4294967295"},
        {"extra %d", {SafeFormatArg::ofInt(1), SafeFormatArg::ofInt(2)}, true, "extra 1"},
        {"%d", {SafeFormatArg::ofText("x")}, false, "format: conversion '%d' of value 1 expects an integer"},
        {"%f", {SafeFormatArg::ofInt(1)}, false, "format: conversion '%f' of value 1 expects a float"},
        {"%s", {SafeFormatArg::ofInt(1)}, false, "format: conversion '%s' of value 1 expects a text"},
        {"%n", {SafeFormatArg::ofInt(1)}, false, "format: '%n' is not allowed"},
        {"%*d", {SafeFormatArg::ofInt(1), SafeFormatArg::ofInt(2)}, false, "format: '*' widths"},
        {"%.*f", {SafeFormatArg::ofInt(1), SafeFormatArg::ofFloat(2)}, false, "format: '*' precisions"},
        {"%p", {SafeFormatArg::ofInt(1)}, false, "format: conversion '%p'"},
        {"%d %d", {SafeFormatArg::ofInt(1)}, false, "format: no value for conversion '%d'"},
        {"abc %", {}, false, "format: incomplete conversion"},
        {"%999999d", {SafeFormatArg::ofInt(1)}, false, "format: field width too large"},
    };
    for (const FormatCase& c : cases) {
        std::string out = "keep:";
        std::string error;
        const bool ok = safeFormat(c.format, c.args.data(), c.args.size(), out, error);
        EXPECT_EQ(ok, c.ok) << c.format;
        if (c.ok) {
            EXPECT_EQ(out, std::string("keep:") + c.expected) << c.format;
        } else {
            EXPECT_EQ(out, "keep:") << "a refused format leaves the text unchanged: " << c.format;
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.format << " gave " << error;
        }
    }
}

TEST(SafeFormat, ResultGrowsBeyondAnyFixedBuffer)
{
    const std::string longText(40000, 'x');
    const SafeFormatArg args[] = {SafeFormatArg::ofText(longText.c_str()), SafeFormatArg::ofInt(1)};
    std::string out;
    std::string error;
    // A width of 5000 is accepted, unlike 999999 above. Right alignment puts the digit last, after
    // 4999 blanks.
    ASSERT_TRUE(safeFormat("%s|%5000d", args, 2, out, error));
    EXPECT_EQ(out.size(), 40000u + 1 + 5000u);
    EXPECT_EQ(out.back(), '1');
}

}  // namespace
}  // namespace zq
