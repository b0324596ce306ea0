// The options of a picture given by its centre and radius: reading the decimal texts, and the view
// the deep engine computes.
#pragma once

#include "engine/DeepPicture.h"
#include "render/RenderSettings.h"

#include <optional>
#include <string>

// Splits "RE,IM" into its two decimal texts; false with the reason when it is not exactly two
// decimal numbers (sign, digits, point, exponent; no inf, nan or hexadecimal).
bool ParseCenterText(const std::string& text, std::string* pRe, std::string* pIm, std::string* pWhy);

// Whether the text is a decimal number greater than 0; false with the reason.
bool CheckRadiusText(const std::string& text, std::string* pWhy);

// The view of a picture with a centre: its texts, size and iteration budget.
DeepView DeepViewOf(const RenderSettings& s);

// The view of its sub-point grid: the same centre, radius and budget at K W x K H points.
DeepView DeepGridViewOf(const RenderSettings& s);
