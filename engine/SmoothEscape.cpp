// The smooth escape value: the plain loop replayed to the escape, a few iterations more, and a
// logarithm that gives the same bits on every machine.
#include "engine/SmoothEscape.h"

#include "engine/EscapeKernel.h"

#include <array>
#include <bit>
#include <cstddef>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLn2 = 0x1.62e42fefa39efp-1;    // the double nearest to ln 2
constexpr double kLn10 = 0x1.26bb1bbb55516p+1;   // the double nearest to ln 10
constexpr double kLn2Hi = 0x1.62e42feep-1;       // ln 2 in two parts: the first is exact times
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33; // any exponent, the second holds the rest
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

// 1 / (2i + 1) for i from 0 to 13, the coefficients of atanh(s) / s in powers of s^2; a division
// rounds the same at compile time as at run time.
constexpr std::size_t kSeriesTerms = 14;
constexpr std::array<double, kSeriesTerms> kAtanhSeries = [] {
    std::array<double, kSeriesTerms> terms{};
    for (std::size_t i = 0; i < kSeriesTerms; ++i)
        terms[i] = 1.0 / static_cast<double>(2 * i + 1);
    return terms;
}();

// atanh(s) / s = 1 + x / 3 + x^2 / 5 + ... + x^13 / 27 at x = s^2, by Estrin's scheme: pairs of
// terms, then pairs of pairs, so the chain of dependent operations is four deep, not thirteen.
double AtanhSeries(double x) {
    const auto& c = kAtanhSeries;
    const double x2 = x * x;
    const double x4 = x2 * x2;
    const double x8 = x4 * x4;
    const double q0 = (c[0] + c[1] * x) + x2 * (c[2] + c[3] * x);
    const double q1 = (c[4] + c[5] * x) + x2 * (c[6] + c[7] * x);
    const double q2 = (c[8] + c[9] * x) + x2 * (c[10] + c[11] * x);
    const double q3 = c[12] + c[13] * x;
    return (q0 + x4 * q1) + x8 * (q2 + x4 * q3);
}

// The natural logarithm of a positive normal number, NaN for anything else. Written out with the
// four basic operations because the C library's log may differ in its last bit from one library,
// or one processor's variant, to the next, and the colours depend on the last bit: with
// m = 2^e f and f within [sqrt(1/2), sqrt(2)], ln m = e ln 2 + 2 atanh(s) with s = (f - 1) / (f + 1),
// |s| < 0.172, whose series to s^27 leaves an error below 1e-22.
double Ln(double m) {
    if (!(m >= std::numeric_limits<double>::min() && m <= std::numeric_limits<double>::max()))
        return kNaN;
    const auto bits = std::bit_cast<std::uint64_t>(m);
    int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    double f = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);
    if (f > kSqrt2) {
        f *= 0.5;
        ++e;
    }
    const double s = (f - 1.0) / (f + 1.0);
    const double lnF = (s + s) * AtanhSeries(s * s);
    return e * kLn2Hi + (e * kLn2Lo + lnF);
}

} // namespace

double SmoothEscapeValue(double x, double y, std::int32_t count) {
    if (count < 0)
        return kNaN;
    double zr = 0.0;
    double zi = 0.0;
    // The plain loop's iterations, in its order, up to the escape; it has to come at the count.
    for (std::int32_t k = 0;; ++k) {
        const double nr = (zr * zr - zi * zi) + x;
        const double ni = (zi * zr) * 2 + y;
        const double m = ni * ni + nr * nr;
        zr = nr;
        zi = ni;
        if (m > kEscapeRadius2) {
            if (k != count)
                return kNaN;
            break;
        }
        if (k == count)
            return kNaN;
    }
    return SmoothEscapeTail(zr, zi, x, y, count);
}

double SmoothEscapeTail(double zr, double zi, double x, double y, std::int32_t count) {
    // |z|^2 in the loop's order, so that a replayed orbit continues from the bits it escaped with.
    double m = zi * zi + zr * zr;
    int e = 0;
    while (!(m > kSmoothRadius2) && e < kSmoothMaxExtraSteps) {
        const double nr = (zr * zr - zi * zi) + x;
        const double ni = (zi * zr) * 2 + y;
        m = ni * ni + nr * nr;
        zr = nr;
        zi = ni;
        ++e;
    }
    if (!(m > kSmoothRadius2))
        return kNaN;
    const double ratio = Ln(m) / kLn10;
    return (static_cast<double>(count) + 1.0 + e) - Ln(ratio) / kLn2;
}
