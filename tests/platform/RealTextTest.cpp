// The text form of doubles in dialogs: which texts are read as numbers, with what value, and how values show.
#include "platform/RealText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>

namespace {

struct ParseCase {
    std::string text;
    bool accepted;
    double value; // only when accepted
};

const std::string k31Digits = "1234567890123456789012345678901"; // 31 characters

const ParseCase kParseCases[] = {
    // Blanks and tabs around a number, nothing else.
    {"0.25", true, 0.25},
    {" \t0.25\t ", true, 0.25},
    {"0.25x", false, 0},
    {"x0.25", false, 0},
    {"1 2", false, 0},
    {"1,5", false, 0},
    {"\n1", false, 0},
    {"1\r", false, 0},
    // Zero only when the first non-blank character is the digit 0.
    {"", false, 0},
    {" \t ", false, 0},
    {"-0", false, 0},
    {"+0", false, 0},
    {".0", false, 0},
    {"-0.0", false, 0},
    {"0", true, 0.0},
    {"0.0", true, 0.0},
    {"  0  ", true, 0.0},
    {"000", true, 0.0},
    {"0e5", true, 0.0},
    {"0e99999999999999999999", true, 0.0},
    // Signs, points and exponents in strtod's form.
    {"+1", true, 1.0},
    {"-2", true, -2.0},
    {"-2.000", true, -2.0},
    {"0.1", true, 0.1},
    {"1.", true, 1.0},
    {".5", true, 0.5},
    {"-.5", true, -0.5},
    {"1e5", true, 1e5},
    {"1E+5", true, 1e5},
    {"1e-5", true, 1e-5},
    {"2.5E-3", true, 2.5e-3},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"1e5.", false, 0},
    {"e5", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {"--1", false, 0},
    // The ends of the double range.
    {"1e308", true, 1e308},
    {"-1e308", true, -1e308},
    {"1.7976931348623157e308", true, DBL_MAX},
    {"1.8e308", false, 0},
    {"1e999", false, 0},
    {"-1e999", false, 0},
    {"1e99999999999999999999", false, 0},
    {"5e-324", true, 4.9406564584124654e-324},
    {"2.2250738585072014e-308", true, DBL_MIN},
    {"1e-400", false, 0}, // reads as zero, and it does not start with 0
    {"-1e-400", false, 0},
    {"0.1e-400", true, 0.0}, // reads as zero and starts with 0
    // What strtod reads beyond decimals is refused.
    {"inf", false, 0},
    {"-inf", false, 0},
    {"INFINITY", false, 0},
    {"nan", false, 0},
    {"NaN(1)", false, 0},
    {"0x10", false, 0},
    {"0x1p3", false, 0},
    // The whole text counts, however long: nothing beyond some length is dropped.
    {k31Digits, true, 1234567890123456789012345678901.0},
    {k31Digits + "999", true, 1234567890123456789012345678901999.0},
    {"0.000000000000000000000000000001500", true, 1.5e-30},
    {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000001", true, 1e-86},
    {k31Digits + "x", false, 0},
    {"0.25" + std::string(27, ' ') + "x", false, 0},
    {std::string(29, ' ') + "1e5", true, 1e5},
    {std::string(31, ' ') + "1", true, 1.0},
    {"1" + std::string(400, '0'), false, 0}, // too large for a double
    {"1e0000000000000000000000000005", true, 1e5},
};

TEST(RealTextTest, ParseTable) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        double value = -12345.0;
        const bool accepted = AfxParseReal(c.text, &value);
        EXPECT_EQ(accepted, c.accepted);
        if (c.accepted)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.value)) << value;
        else
            EXPECT_EQ(value, -12345.0) << "a refused text must leave the value alone";
    }
}

TEST(RealTextTest, FormatIsPercentG15) {
    const struct {
        double value;
        const char* text;
        bool readsBack; // whether the dialog accepts the text it showed
    } cases[] = {
        {-2.0, "-2", true},
        {0.1, "0.1", true},
        {0.1 + 0.2, "0.3", true},
        {0.0, "0", true},
        {-0.0, "-0", false},
        {2.5, "2.5", true},
        {1e20, "1e+20", true},
        {1e-5, "1e-05", true},
        {0.0001, "0.0001", true},
        {-1.5e-7, "-1.5e-07", true},
        {123456789012345.0, "123456789012345", true},
        {1e15, "1e+15", true},
        {1234567890123456.0, "1.23456789012346e+15", true},
        {123456789012345678.0, "1.23456789012346e+17", true},
        // Rounded to 15 digits the largest double's text lies beyond the range and is refused.
        {DBL_MAX, "1.79769313486232e+308", false},
        {4.9406564584124654e-324, "4.94065645841247e-324", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AfxFormatReal(c.value), c.text);
        double back = 0;
        EXPECT_EQ(AfxParseReal(AfxFormatReal(c.value), &back), c.readsBack) << c.text;
    }
}

} // namespace
