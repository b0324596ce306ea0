// The strict decimal reader of deep pictures.
#include "engine/DeepDecimal.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::int64_t kMaxExponent = 1000000000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// MPFR reads a decimal point as the locale has it, so the digits are handed over without one and
// the point is folded into the decimal exponent: "-12.5e3" becomes "-125e2".
std::optional<std::string> ParseDeepDecimal(std::string_view text, mpfr_t out) {
    size_t i = 0;
    std::string digits;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        digits += text[i++];
    const size_t signLength = digits.size();
    size_t nDigits = 0;
    std::int64_t nFraction = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++nDigits)
        digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++nDigits, ++nFraction)
            digits += text[i];
    }
    if (nDigits == 0)
        return "not a decimal number";
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool bNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            bNegative = text[i++] == '-';
        if (i == text.size())
            return "not a decimal number";
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > kMaxExponent)
                return "exponent out of range";
        }
        if (bNegative)
            exponent = -exponent;
    }
    if (i != text.size())
        return "not a decimal number";
    // Leading zeros carry nothing; an all-zero number stays one zero.
    size_t first = signLength;
    while (first + 1 < digits.size() && digits[first] == '0')
        ++first;
    digits.erase(signLength, first - signLength);
    digits += 'e';
    digits += std::to_string(exponent - nFraction);
    if (mpfr_set_str(out, digits.c_str(), 10, MPFR_RNDN) != 0)
        return "not a decimal number";
    return std::nullopt;
}
