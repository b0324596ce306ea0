// The text form of the doubles that dialogs show and read.
#pragma once

#include <string>
#include <string_view>

// Reads a number as the dialogs accept it: the whole text is optional blanks and tabs, a finite
// decimal number in the form strtod reads it ("." as the decimal point whatever the locale),
// optional blanks and tabs, and nothing else. A value of zero is accepted only when the first
// non-blank character is the digit 0. Hexadecimal, "inf", "nan" and numbers too large for a
// double are refused. Returns false, leaving *pValue alone, for a refused text.
bool AfxParseReal(std::string_view text, double* pValue);

// "%.*g" with 15 significant digits and "." as the decimal point.
std::string AfxFormatReal(double value);
