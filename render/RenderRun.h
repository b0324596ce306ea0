// One picture from start to finish: the count image, its workers, the encoding and the files.
#pragma once

#include "render/OutputFile.h"
#include "render/RenderOptions.h"
#include "render/StripEncoder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The exit codes of quadralume-render.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1; // a file could not be written, or memory or threads were short
inline constexpr int kExitUsage = 2;  // a bad option or value

// The zlib level of both pictures, chosen by measurement (bench/RenderBench.cpp).
inline constexpr int kPngLevel = 1;

// Computes and writes the pictures the command asks for. While it runs, a non-zero *pStop (the
// number of the signal that asked) stops the workers and removes the temporary files, and the
// result is 128 + that number. bProgress shows a progress line on stderr. A failure's one-line
// reason goes to *pMessage.
int RunRenderCommand(const RenderCommand& cmd, const std::atomic<int>* pStop, bool bProgress,
                     std::string* pMessage);

// What one PNG is made of.
struct PngJob {
    PngFormat format;
    TextEntries texts;
    PackPixels pack;
    int nThreads = 1;
    int nLevel = kPngLevel;
};

// The picture of a computed count image: upright 8-bit RGB through the settings' colour table,
// with the settings as text. The count image must outlive the job.
PngJob PictureJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads);
// The count image itself, upright, as 16-bit grey.
PngJob CountsJob(const std::int32_t* pCounts, CountImageSize size, const RenderSettings& s, int nThreads);

// Asked between strips: given the rows written so far, the rows from the top whose pixels are
// final (the image's height once all are).
using PngPoll = std::function<std::int64_t(std::int64_t rowsWritten)>;

enum class PngResult { Written, Stopped, Failed };

// Writes the whole PNG into an open output (without committing it), compressing strips as their
// rows become ready. Stops early when *pStop becomes non-zero; a failure's reason goes to *pMessage.
PngResult WritePng(OutputFile& out, const PngJob& job, const PngPoll& poll, const std::atomic<int>* pStop,
                   std::string* pMessage);
