// The strict decimal numbers of deep pictures: sign, digits, an optional point and exponent, read
// into MPFR the same way in every locale.
#pragma once

#include <mpfr.h>

#include <optional>
#include <string>
#include <string_view>

// Reads text of the form [+-] digits [. digits] [(e|E) [+-] digits], with at least one digit
// before or after the point, and nothing else: no spaces, no "inf" or "nan", no hexadecimal, no
// comma. Returns the reason for a refusal, or nothing and out set to the value rounded to out's
// precision. The exponent's magnitude is limited to 10^9 so that no text can overflow it.
std::optional<std::string> ParseDeepDecimal(std::string_view text, mpfr_t out);
