// FloatExp against doubles where both can hold the values, and its reach below the double range.
#include "engine/DeepNumber.h"
#include "engine/DeepDecimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>

namespace {

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Each operation rounds once, as the double operation does, so on normal doubles the results are
// the double results bit for bit.
TEST(DeepNumber, OperationsOnDoublesGiveTheDoubleResults) {
    std::mt19937_64 random(20261220);
    std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int n = 0; n < 20000; ++n) {
        const double a = std::ldexp(mantissa(random), exponent(random));
        const double b = n % 3 == 0 ? -a * 0.75 : std::ldexp(mantissa(random), exponent(random) / 8);
        const FloatExp x = ToFloatExp(a);
        const FloatExp y = ToFloatExp(b);
        ASSERT_TRUE(SameBits(ToDouble(x), a));
        ASSERT_TRUE(SameBits(ToDouble(x * y), a * b)) << a << " * " << b;
        ASSERT_TRUE(SameBits(ToDouble(x / y), a / b)) << a << " / " << b;
        ASSERT_TRUE(SameBits(ToDouble(x + y), a + b) || (a + b == 0.0 && ToDouble(x + y) == 0.0))
            << a << " + " << b;
        ASSERT_TRUE(SameBits(ToDouble(x - y), a - b) || (a - b == 0.0 && ToDouble(x - y) == 0.0))
            << a << " - " << b;
        ASSERT_TRUE(SameBits(ToDouble(Sqrt(Abs(x))), std::sqrt(std::fabs(a)))) << a;
    }
}

// Far below the double range the same operations hold, scaled by an exact power of two.
TEST(DeepNumber, ScaledFarBelowTheDoubleRangeAsDoubles) {
    const double pairs[][2] = {{1.5, -0.3}, {3e-5, 7e3}, {-1.0, 1.0 + 0x1p-52}, {0.1, 0.2}, {1.0, 0x1p-70}};
    for (const auto& pair : pairs) {
        const double a = pair[0], b = pair[1];
        const FloatExp x = Scaled(ToFloatExp(a), -5000);
        const FloatExp y = Scaled(ToFloatExp(b), -5000);
        EXPECT_TRUE(SameBits(ToDouble(Scaled(x * y, 10000)), a * b)) << a << " * " << b;
        EXPECT_TRUE(SameBits(ToDouble(Scaled(x + y, 5000)), a + b)) << a << " + " << b;
        EXPECT_TRUE(SameBits(ToDouble(Scaled(Sqrt(x * x), 5000)), std::fabs(a))) << a;
        EXPECT_EQ(LessNonNegative(Abs(x), Abs(y)), std::fabs(a) < std::fabs(b)) << a << " < " << b;
    }
    // Subnormal doubles come in exactly and go out rounded once; beyond the range, 0 and infinity.
    EXPECT_TRUE(SameBits(ToDouble(ToFloatExp(0x1p-1070 * 3.0)), 0x1p-1070 * 3.0));
    EXPECT_TRUE(SameBits(ToDouble(Scaled(ToFloatExp(1.5), -1074)), 0x1p-1073));
    EXPECT_EQ(ToDouble(Scaled(ToFloatExp(1.0), -1200)), 0.0);
    EXPECT_EQ(ToDouble(Scaled(ToFloatExp(1.0), 1100)), HUGE_VAL);
    EXPECT_EQ(ToDouble(FloatExp{} + ToFloatExp(-2.5)), -2.5);
}

struct ParsedCase {
    const char* text;
    const char* value; // the same number as MPFR reads it in the C locale, or null: refused
};

TEST(DeepNumber, DecimalTextsAreReadStrictly) {
    const ParsedCase cases[] = {
        {"0", "0"},
        {"-12.5e3", "-12500"},
        {".5", "0.5"},
        {"5.", "5"},
        {"+1E-2", "0.01"},
        {"000.000", "0"},
        {"0.1", "1e-1"},
        {"-0."
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         "-1e-96"},
        {"1e-100000", "1e-100000"},
        {"123456789012345678901234567890.123456789e-20", "123456789012345678901234567890123456789e-29"},
        {"", nullptr},
        {"+", nullptr},
        {"-", nullptr},
        {".", nullptr},
        {"-.", nullptr},
        {"e5", nullptr},
        {"1e", nullptr},
        {"1e+", nullptr},
        {"1e5.5", nullptr},
        {"1.2.3", nullptr},
        {"--1", nullptr},
        {"1,5", nullptr},
        {" 1", nullptr},
        {"1 ", nullptr},
        {"inf", nullptr},
        {"-Infinity", nullptr},
        {"nan", nullptr},
        {"@nan@", nullptr},
        {"0x1p3", nullptr},
        {"0x10", nullptr},
        {"1@5", nullptr},
        {"1e1000000001", nullptr},
        {"one", nullptr},
    };
    mpfr_t got, want;
    mpfr_inits2(4000, got, want, static_cast<mpfr_ptr>(nullptr));
    for (const ParsedCase& c : cases) {
        const std::optional<std::string> reason = ParseDeepDecimal(c.text, got);
        if (!c.value) {
            EXPECT_TRUE(reason.has_value()) << '"' << c.text << "\" was read";
            continue;
        }
        ASSERT_FALSE(reason.has_value()) << '"' << c.text << "\": " << *reason;
        mpfr_set_str(want, c.value, 10, MPFR_RNDN);
        EXPECT_TRUE(mpfr_equal_p(got, want)) << c.text;
    }
    mpfr_clears(got, want, static_cast<mpfr_ptr>(nullptr));
}

} // namespace
