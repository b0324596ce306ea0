// Reading and writing the decimal text of doubles the way the dialogs show it, whatever the locale.
#include "platform/RealText.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the decimal number of strtod's form that starts at text[pos] ends, or pos when there is
// none: [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa digit. An exponent
// marker without digits after it is not part of the number, as with strtod.
struct NumberScan {
    std::size_t end = 0;
    std::size_t mantissaBegin = 0; // first character after the sign
    std::size_t mantissaEnd = 0;   // one past the mantissa's last character
    std::int64_t exponent = 0;     // the explicit exponent, saturated far beyond a double's range
};

NumberScan ScanNumber(std::string_view s, std::size_t pos) {
    NumberScan scan;
    scan.end = pos;
    std::size_t i = pos;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    scan.mantissaBegin = i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return scan;
    scan.mantissaEnd = i;
    scan.end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool negative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            negative = s[j] == '-';
            ++j;
        }
        if (j < s.size() && IsDigit(s[j])) {
            std::int64_t value = 0;
            while (j < s.size() && IsDigit(s[j])) {
                if (value < 1000000000)
                    value = value * 10 + (s[j] - '0');
                ++j;
            }
            scan.exponent = negative ? -value : value;
            scan.end = j;
        }
    }
    return scan;
}

// For a mantissa that is not all zeros: the power of ten of its first non-zero digit, with the
// explicit exponent added. Used only to tell overflow from underflow.
std::int64_t LeadingPower(std::string_view s, const NumberScan& scan) {
    std::int64_t power = 0;
    std::size_t dot = s.find('.', scan.mantissaBegin);
    if (dot == std::string_view::npos || dot >= scan.mantissaEnd)
        dot = scan.mantissaEnd;
    for (std::size_t i = scan.mantissaBegin; i < scan.mantissaEnd; ++i) {
        if (s[i] == '.' || s[i] == '0')
            continue;
        power = i < dot ? static_cast<std::int64_t>(dot - i - 1) : -static_cast<std::int64_t>(i - dot);
        break;
    }
    return power + scan.exponent;
}

} // namespace

// The whole text is read: a long number cut short at a fixed length would silently become another
// value (1e-30 written out in full would read as 0).
bool AfxParseReal(std::string_view s, double* pValue) {
    std::size_t pos = 0;
    while (pos < s.size() && IsBlank(s[pos]))
        ++pos;
    const NumberScan scan = ScanNumber(s, pos);
    if (scan.end == pos)
        return false;
    std::size_t rest = scan.end;
    while (rest < s.size() && IsBlank(s[rest]))
        ++rest;
    if (rest != s.size())
        return false;

    // from_chars takes no leading '+', so the sign is applied here; negation is exact.
    const bool negative = s[pos] == '-';
    const char* first = s.data() + scan.mantissaBegin;
    const char* last = s.data() + scan.end;
    double magnitude = 0.0;
    const std::from_chars_result result = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (result.ptr != last)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a double is refused; too small reads as zero, as strtod gives it.
        if (LeadingPower(s, scan) >= 0)
            return false;
        magnitude = 0.0;
    } else if (result.ec != std::errc()) {
        return false;
    }
    const double value = negative ? -magnitude : magnitude;
    // An empty-looking number such as "-0" or ".0" is taken for a typing slip, not a zero.
    if (value == 0.0 && s[pos] != '0')
        return false;
    *pValue = value;
    return true;
}

std::string AfxFormatReal(double value) {
    // to_chars with a precision follows printf's %.*g in the "C" locale exactly.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}
