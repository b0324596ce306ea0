// Reading the centre and the radius with the deep engine's own strict decimal reader.
#include "render/DeepOptions.h"

#include "engine/DeepDecimal.h"
#include "render/MessageText.h"
#include "render/SuperSample.h"

#include <mpfr.h>

namespace {

// A number of 64 bits, enough to tell a sign and a magnitude, freed with its scope.
struct ScopedNumber {
    ScopedNumber() { mpfr_init2(v, 64); }
    // Frees the number on every return path, early failures included.
    ~ScopedNumber() { mpfr_clear(v); }
    ScopedNumber(const ScopedNumber&) = delete;
    ScopedNumber& operator=(const ScopedNumber&) = delete;
    mpfr_t v;
};

} // namespace

// On success only pRe and pIm are written, on failure only pWhy.
bool ParseCenterText(const std::string& text, std::string* pRe, std::string* pIm, std::string* pWhy) {
    const std::size_t comma = text.find(',');
    // Exactly one comma is allowed: "1" and "1,2,3" are both refused here, before any number is
    // read.
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) {
        *pWhy = QuotedName(text) + " is not two decimal numbers RE,IM";
        return false;
    }
    const std::string re = text.substr(0, comma);
    const std::string im = text.substr(comma + 1);
    // Only a scratch target for the check. The caller gets the original texts, so digits beyond 64
    // bits are not lost.
    ScopedNumber x;
    for (const std::string* part : {&re, &im}) {
        // Stops at the first bad part, so when both are bad the message names the real one.
        if (const std::optional<std::string> reason = ParseDeepDecimal(*part, x.v)) {
            *pWhy =
                QuotedName(*part) + " (the " + (part == &re ? "real" : "imaginary") + " part): " + *reason;
            return false;
        }
    }
    *pRe = re;
    *pIm = im;
    return true;
}

bool CheckRadiusText(const std::string& text, std::string* pWhy) {
    ScopedNumber r;
    if (const std::optional<std::string> reason = ParseDeepDecimal(text, r.v)) {
        *pWhy = QuotedName(text) + ": " + *reason;
        return false;
    }
    // Reached only by text that reads as a number; "0" and "-1" are both refused by their sign.
    if (mpfr_sgn(r.v) <= 0) {
        *pWhy = QuotedName(text) + " is not greater than 0";
        return false;
    }
    return true;
}

DeepView DeepViewOf(const RenderSettings& s) {
    DeepView view;
    view.centerRe = s.centerRe;
    view.centerIm = s.centerIm;
    view.radius = s.radius;
    view.width = s.nWidth;
    view.height = s.nHeight;
    view.iterations = s.nIterations;
    return view;
}

// The same view as DeepViewOf, but sized by the grid of sub-points instead of the picture's
// pixels; centre, radius and iterations are unchanged.
DeepView DeepGridViewOf(const RenderSettings& s) {
    DeepView view = DeepViewOf(s);
    const SubPointGrid g = SubPointGridFor(s);
    view.width = g.grid.width;
    view.height = g.grid.height;
    return view;
}
