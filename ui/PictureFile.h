// The window's finished picture written as quadralume-render writes it, and the command line that
// makes it again: the one place where the window program calls the renderer.
#pragma once

#include "app/RunRecord.h"

#include <cstdint>
#include <string>

// What a finished picture is made of: its run's settings and count image, and the colours shown.
struct PictureSource {
    const std::int32_t* pCounts = nullptr; // size.width x size.height cells, row 0 at the region's yMin
    CountImageSize size;
    RecordedRun run;
    int nPalette = 0;
    int bInvertBrightness = 0;
    int bReverseOrder = 0;
};

// Writes the picture to path through a temporary file in the same folder, bit for bit the file
// that RenderCommandLine's command writes. On a failure the file that was there is left as it was,
// nothing temporary stays, and *pErrno holds the system's error number (ENOMEM when memory ran
// short, 0 when no number applies). nThreads compress the picture; the bytes do not depend on it.
bool WritePictureFile(const std::string& path, const PictureSource& source, int nThreads, int* pErrno);

// The quadralume-render command that computes the run's picture in these colours and writes it to
// output (a name that needs no quoting): one line, numbers in the form that reads back exactly.
std::string RenderCommandLine(const RecordedRun& run, int nPalette, int bInvertBrightness, int bReverseOrder,
                              const std::string& output);
