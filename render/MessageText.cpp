// Escaping names for messages: a name is bytes, and a message must stay one readable line.
#include "render/MessageText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The length of the valid UTF-8 sequence of two to four bytes that starts at s[i], or 0.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(s[i]);
    std::size_t n = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<std::uint8_t>(s[i + k]);
        if ((c & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates, beyond U+10FFFF and the C1 controls are not printable text.
    const std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
        (code >= 0x80 && code <= 0x9F))
        return 0;
    return n;
}

} // namespace

std::string QuotedName(std::string_view name) {
    std::string out = "'";
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<std::uint8_t>(name[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (const std::size_t n = c >= 0x80 ? Utf8SequenceAt(name, i) : 0; n > 0) {
            out.append(name.substr(i, n));
            i += n;
            continue;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
            out += hex;
        }
        ++i;
    }
    out.push_back('\'');
    return out;
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}
