// What a run of quadralume-render will allocate, reckoned before anything is, and whether the
// machine and the process's limits let it.
#pragma once

#include "render/RenderSettings.h"

#include <optional>
#include <string>

struct RunMemoryEstimate {
    double countBytes = 0.0;   // the count image, 4 bytes a cell
    double tableBytes = 0.0;   // the fast kernel's column table, 8 bytes a column, in each band with rows;
                               // for a centre's picture, the reference orbit and its tables
    bool bDeep = false;        // a centre's picture
    double encoderBytes = 0.0; // every encoder thread's buffers and zlib state, and the strips in flight
    // A picture made from sub-points: its colours, 4 bytes a pixel, and every worker's rows (the
    // counts, smooth values and colours of K grid rows); its count image is the kept counts of
    // the K x K points of every pixel, and is there only when they are written.
    double pictureBytes = 0.0;
    double workspaceBytes = 0.0;
    int nThreads = 0; // the workers and the encoder threads, each with a stack
    double Total() const { return countBytes + tableBytes + encoderBytes + pictureBytes + workspaceBytes; }
};

// bCounts: the count image is written too.
RunMemoryEstimate EstimateRunMemory(const RenderSettings& s, int nEncoderThreads, bool bCounts = false);

// What may still be allocated: the memory the system says is available without swapping, and
// what the address-space and data limits leave above the process's present size. Every figure
// is missing when the system does not say or sets no limit.
struct MemoryRoom {
    std::optional<double> available;
    std::optional<double> addressSpace; // RLIMIT_AS less the process's mapped size
    std::optional<double> data;         // RLIMIT_DATA less the process's data size
    double stackBytes = 0.0;            // the address space one thread's stack takes
    // The address space malloc reserves for the arena of a thread that allocates: reserved, not
    // used, so it counts against the address-space limit alone.
    double arenaBytes = 0.0;
};

MemoryRoom MeasureMemoryRoom();

// Empty when the run fits; otherwise the one-line reason, saying what it needs and what is short.
std::string MemoryShortfall(const RunMemoryEstimate& need, const MemoryRoom& room);
