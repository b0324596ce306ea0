// FloatExp, the extended-exponent number of deep pictures: a double mantissa with an integer
// exponent, for differences far below the smallest double.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// The value m * 2^e. A non-zero value keeps 1 <= |m| < 2; zero is m = 0 with the exponent
// kZeroExp, so far below every other that an addition simply returns the other operand.
//
// Every operation is a fixed sequence of IEEE double operations and integer steps, with no
// library function but the correctly rounded square root, so the results are the same bits on
// every processor. Each multiplication, division and square root rounds once, as a double does;
// an addition rounds once too, except that an operand smaller than the other by more than 2^64
// is dropped: an error below 2^-64 of the result, far below the rounding of the steps around it.
struct FloatExp {
    double m = 0.0;
    std::int64_t e = kZeroExp;

    static constexpr std::int64_t kZeroExp = -(std::int64_t{1} << 60);
};

// 2^k as a double for -1022 <= k <= 1023, built from its bits.
inline double DeepPow2(std::int64_t k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// Brings m * 2^e to the normalised form. m is finite.
inline FloatExp DeepNormalize(double m, std::int64_t e) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(m);
    std::int64_t biased = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
    if (biased == 0) {
        if (m == 0.0)
            return FloatExp{};
        // A subnormal mantissa: scaling by 2^64 is exact and makes it normal.
        m *= 18446744073709551616.0;
        e -= 64;
        bits = std::bit_cast<std::uint64_t>(m);
        biased = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
    }
    bits = (bits & 0x800fffffffffffffULL) | (std::uint64_t{1023} << 52);
    return FloatExp{std::bit_cast<double>(bits), e + biased - 1023};
}

inline FloatExp ToFloatExp(double x) {
    return DeepNormalize(x, 0);
}

// The nearest double: exact in the normal range, rounded once among the subnormals, 0 below
// them and infinite above the double range.
inline double ToDouble(const FloatExp& a) {
    if (a.m == 0.0 || a.e < -1074)
        return 0.0 * a.m;
    if (a.e > 1023)
        return a.m * HUGE_VAL;
    if (a.e >= -1022)
        return a.m * DeepPow2(a.e);
    // 2^e is itself a subnormal double here, so the product rounds once.
    return a.m * std::bit_cast<double>(std::uint64_t{1} << (a.e + 1074));
}

inline FloatExp operator*(const FloatExp& a, const FloatExp& b) {
    return DeepNormalize(a.m * b.m, a.e + b.e);
}

inline FloatExp operator/(const FloatExp& a, const FloatExp& b) {
    return DeepNormalize(a.m / b.m, a.e - b.e);
}

inline FloatExp operator-(const FloatExp& a) {
    return FloatExp{-a.m, a.e};
}

inline FloatExp operator+(const FloatExp& a, const FloatExp& b) {
    const FloatExp& big = a.e >= b.e ? a : b;
    const FloatExp& small = a.e >= b.e ? b : a;
    const std::int64_t gap = big.e - small.e;
    if (gap > 64)
        return big;
    return DeepNormalize(big.m + small.m * DeepPow2(-gap), big.e);
}

inline FloatExp operator-(const FloatExp& a, const FloatExp& b) {
    return a + (-b);
}

// 2a, exactly.
inline FloatExp Twice(const FloatExp& a) {
    return a.m == 0.0 ? a : FloatExp{a.m, a.e + 1};
}

// The product by 2^k, exactly.
inline FloatExp Scaled(const FloatExp& a, std::int64_t k) {
    return a.m == 0.0 ? a : FloatExp{a.m, a.e + k};
}

inline FloatExp Abs(const FloatExp& a) {
    return FloatExp{a.m < 0.0 ? -a.m : a.m, a.e};
}

// The square root of a value >= 0, rounded once.
inline FloatExp Sqrt(const FloatExp& a) {
    if (a.m == 0.0)
        return a;
    const bool bOdd = (a.e & 1) != 0;
    const double m = bOdd ? a.m * 2.0 : a.m;
    const std::int64_t e = bOdd ? a.e - 1 : a.e;
    return DeepNormalize(std::sqrt(m), e / 2);
}

// a < b for values >= 0.
inline bool LessNonNegative(const FloatExp& a, const FloatExp& b) {
    if (b.m == 0.0)
        return false;
    if (a.m == 0.0)
        return true;
    return a.e != b.e ? a.e < b.e : a.m < b.m;
}

inline FloatExp MinNonNegative(const FloatExp& a, const FloatExp& b) {
    return LessNonNegative(b, a) ? b : a;
}

// A complex number of two FloatExp parts: the perturbation of deep pixels and the coefficients
// of the approximation tables.
struct ComplexExp {
    FloatExp re;
    FloatExp im;
};

inline ComplexExp operator+(const ComplexExp& a, const ComplexExp& b) {
    return {a.re + b.re, a.im + b.im};
}

inline ComplexExp operator*(const ComplexExp& a, const ComplexExp& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// |a|^2 = re^2 + im^2, in that order.
inline FloatExp NormSquared(const ComplexExp& a) {
    return a.re * a.re + a.im * a.im;
}

inline FloatExp Magnitude(const ComplexExp& a) {
    return Sqrt(NormSquared(a));
}
