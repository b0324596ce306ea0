// One picture from start to finish: the count image, its workers, the encoding and the files.
#pragma once

#include "render/PngFile.h"
#include "render/RenderOptions.h"

#include <atomic>
#include <cstdint>
#include <string>

// The exit codes of quadralume-render.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1; // a file could not be written, or memory or threads were short
inline constexpr int kExitUsage = 2;  // a bad option or value

// Computes and writes the pictures the command asks for. While it runs, a non-zero *pStop (the
// number of the signal that asked) stops the workers and removes the temporary files, and the
// result is 128 + that number. bProgress shows a progress line on stderr. A failure's one-line
// reason goes to *pMessage; so does, after an interruption, what had been sent where it cannot
// be taken back (empty when nothing had).
int RunRenderCommand(const RenderCommand& cmd, const std::atomic<int>* pStop, bool bProgress,
                     std::string* pMessage);

// Whether the count image of the settings holds the picture's top row first: a centre's picture
// does (the deep engine's order); a region's begins at its bottom edge, as the window's does.
inline bool CountRowsFromTop(const RenderSettings& s) {
    return s.HasCenter();
}

// The count image's size: a centre's picture gives it, a region's follows from the long side.
inline CountImageSize CountImageSizeOf(const RenderSettings& s) {
    return s.HasCenter() ? CountImageSize{s.nWidth, s.nHeight} : CountImageSizeFor(s.region, s.nSize);
}

// The picture of a computed count image: upright 8-bit RGB through the settings' colour table
// and colour period, with the settings as text. The count image must outlive the job.
PngJob PictureJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads);
// The count image itself, upright, as 16-bit grey.
PngJob CountsJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads);

// The name the pictures give as their software, with the version.
std::string RenderSoftwareText();
