// libFuzzer target for the dialogs' number reader: never crashes, and agrees with strtod on what it accepts.
#include "platform/RealText.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// What the reader should do with a text, worked out with the C library's strtod in the "C" locale
// (the fuzzer never changes the locale): the value, or false for a refused text.
bool Expected(std::string_view text, double* pValue) {
    // A terminated copy for strtod; it may hold NUL bytes, which strtod stops at.
    const std::string copy(text);
    std::size_t pos = 0;
    while (pos < copy.size() && IsBlank(copy[pos]))
        ++pos;
    if (pos == copy.size())
        return false;
    // strtod would skip other white space itself and read words such as "inf"; none of that counts.
    const char first = copy[pos];
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '+' || first == '-' || first == '.'))
        return false;
    const char* start = copy.c_str() + pos;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    if (end == start)
        return false;
    // Hexadecimal numbers and signed "inf" or "nan" hold other characters than a decimal number.
    for (const char* p = start; p < end; ++p)
        if (std::strchr("0123456789+-.eE", *p) == nullptr)
            return false;
    for (std::size_t i = static_cast<std::size_t>(end - copy.c_str()); i < copy.size(); ++i)
        if (!IsBlank(copy[i]))
            return false;
    if (!std::isfinite(value))
        return false;
    if (value == 0.0 && first != '0')
        return false;
    *pValue = value;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr double kUntouched = -12345.678;
    double value = kUntouched;
    const bool accepted = AfxParseReal(text, &value);
    double expected = 0.0;
    const bool expectedAccepted = Expected(text, &expected);
    if (accepted != expectedAccepted)
        __builtin_trap();
    if (accepted && std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(expected))
        __builtin_trap();
    if (!accepted && std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(kUntouched))
        __builtin_trap();

    // The shown form is printf's %.15g, for the value read and for the input's first eight bytes.
    double shown[2] = {accepted ? value : 0.0, 0.0};
    if (size >= sizeof(double))
        std::memcpy(&shown[1], data, sizeof(double));
    for (const double d : shown) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", 15, d);
        if (AfxFormatReal(d) != buffer)
            __builtin_trap();
    }
    return 0;
}
