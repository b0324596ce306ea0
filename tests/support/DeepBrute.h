// Counts of deep pictures computed straight from the recurrence in MPFR, independently of the deep
// engine: the point of each pixel from the decimal texts, then z <- z^2 + c at a precision well
// above what the picture needs.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

// A picture as the deep engine is given it.
struct DeepBruteView {
    std::string re, im, radius;
    int width = 0, height = 0;
    std::int64_t iterations = 0;
};

// The precision of the brute-force iteration: the bits down to a pixel's width, and 192 more, so
// that an orbit may multiply its rounding errors by 2^192 beyond the picture's own depth before
// they reach a pixel's width (the engine keeps 64 guard bits).
inline mpfr_prec_t DeepBrutePrecision(const DeepBruteView& v) {
    mpfr_t r;
    mpfr_init2(r, 64);
    mpfr_set_str(r, v.radius.c_str(), 10, MPFR_RNDN);
    const long bits = -mpfr_get_exp(r) + 16;
    mpfr_clear(r);
    return static_cast<mpfr_prec_t>(std::max(bits, 64L) + 192);
}

// The count of pixel (i, j) and its smooth escape value: the index k of the iteration after which
// |z|^2 > 10, or 0; then, for a pixel that escapes, the fewest further iterations e (at most 8)
// that take |z|^2 above 2^40, and mu = k + 1 + e - log2(ln(|z|^2) / ln 10), evaluated in MPFR
// (NaN for a pixel that does not escape, or whose |z|^2 stays below 2^40).
struct DeepBruteValue {
    std::int32_t count = 0;
    double mu = 0.0;
};

inline DeepBruteValue DeepBruteSmooth(const DeepBruteView& v, int i, int j, mpfr_prec_t prec, bool bMu) {
    mpfr_t cr, ci, step, zr, zi, sr, si, t, s;
    mpfr_inits2(prec, cr, ci, step, zr, zi, sr, si, t, s, static_cast<mpfr_ptr>(nullptr));
    // Re c = RE + (2j + 1 - W) R / m and Im c = IM + (H - 2i - 1) R / m, m = min(W, H).
    mpfr_set_str(step, v.radius.c_str(), 10, MPFR_RNDN);
    mpfr_div_ui(step, step, static_cast<unsigned long>(std::min(v.width, v.height)), MPFR_RNDN);
    mpfr_set_str(cr, v.re.c_str(), 10, MPFR_RNDN);
    mpfr_set_str(ci, v.im.c_str(), 10, MPFR_RNDN);
    mpfr_mul_si(t, step, 2L * j + 1 - v.width, MPFR_RNDN);
    mpfr_add(cr, cr, t, MPFR_RNDN);
    mpfr_mul_si(t, step, static_cast<long>(v.height) - 2L * i - 1, MPFR_RNDN);
    mpfr_add(ci, ci, t, MPFR_RNDN);
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    DeepBruteValue result{0, std::numeric_limits<double>::quiet_NaN()};
    bool bEscaped = false;
    long e = 0; // iterations past the escape
    for (std::int64_t k = 0;; ++k) {
        mpfr_sqr(sr, zr, MPFR_RNDN);
        mpfr_sqr(si, zi, MPFR_RNDN);
        mpfr_add(s, sr, si, MPFR_RNDN);
        if (bEscaped) {
            ++e;
        } else if (k > 0 && mpfr_cmp_ui(s, 10) > 0) {
            result.count = static_cast<std::int32_t>(k - 1);
            bEscaped = true;
            if (!bMu)
                break;
        } else if (k == v.iterations) {
            break;
        }
        if (bEscaped && (mpfr_cmp_d(s, 0x1p40) > 0 || e == 8))
            break;
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_sub(zr, sr, si, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
        mpfr_mul_2ui(zi, t, 1, MPFR_RNDN);
        mpfr_add(zi, zi, ci, MPFR_RNDN);
    }
    if (bMu && bEscaped && mpfr_cmp_d(s, 0x1p40) > 0) {
        // mu = k + 1 + e - log2(ln(|z|^2) / ln 10).
        mpfr_log(s, s, MPFR_RNDN);
        mpfr_log_ui(t, 10, MPFR_RNDN);
        mpfr_div(s, s, t, MPFR_RNDN);
        mpfr_log2(s, s, MPFR_RNDN);
        mpfr_ui_sub(s, static_cast<unsigned long>(result.count) + 1 + static_cast<unsigned long>(e), s,
                    MPFR_RNDN);
        result.mu = mpfr_get_d(s, MPFR_RNDN);
    }
    mpfr_clears(cr, ci, step, zr, zi, sr, si, t, s, static_cast<mpfr_ptr>(nullptr));
    return result;
}

inline std::int32_t DeepBruteCount(const DeepBruteView& v, int i, int j, mpfr_prec_t prec) {
    return DeepBruteSmooth(v, i, j, prec, false).count;
}

struct DeepSample {
    int i = 0, j = 0;
};

// The brute-force counts of the samples, on a few threads.
inline std::vector<std::int32_t> DeepBruteCounts(const DeepBruteView& v,
                                                 const std::vector<DeepSample>& samples) {
    const mpfr_prec_t prec = DeepBrutePrecision(v);
    std::vector<std::int32_t> counts(samples.size());
    const unsigned nThreads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t]() {
            for (size_t s = t; s < samples.size(); s += nThreads)
                counts[s] = DeepBruteCount(v, samples[s].i, samples[s].j, prec);
            mpfr_free_cache();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return counts;
}
