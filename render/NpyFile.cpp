// Writing the count image in NumPy's format: a short text header, then the cells as they are.
// NumPy's format is written by hand: it is a fixed header and raw numbers, and no library for it
// is packaged for C++ in Debian.
#include "render/NpyFile.h"

#include "engine/CalcBand.h"
#include "render/OutputFile.h"
#include "render/RenderRun.h"

#include <vector>

std::string NpyHead(std::int64_t height, std::int64_t width) {
    std::string dict = "{'descr': '<u4', 'fortran_order': False, 'shape': (" + std::to_string(height) + ", " +
                       std::to_string(width) + "), }";
    // Magic (6 bytes), version (2), header length (2), the header, its newline.
    constexpr std::size_t kPrefix = 10;
    while ((kPrefix + dict.size() + 1) % 64 != 0)
        dict.push_back(' ');
    dict.push_back('\n');
    std::string head = "\x93NUMPY";
    head.push_back('\x01');
    head.push_back('\x00');
    head.push_back(static_cast<char>(dict.size() & 0xFF));
    head.push_back(static_cast<char>(dict.size() >> 8));
    return head + dict;
}

PngResult WriteNpy(OutputFile& out, std::int64_t height, std::int64_t width, const CountRowOf& rowOf,
                   const std::atomic<int>* pStop, std::string* pMessage) {
    const std::string head = NpyHead(height, width);
    if (!out.Write(head.data(), head.size())) {
        *pMessage = out.Failure();
        return PngResult::Failed;
    }
    // A megabyte at a time: the stop flag is looked at between pieces.
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<std::uint8_t> piece;
    piece.reserve(kPiece + 4);
    const auto flush = [&] {
        const bool bWritten = out.Write(piece.data(), piece.size());
        piece.clear();
        return bWritten;
    };
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int32_t* pCells = rowOf(row);
        for (std::int64_t x = 0; x < width; ++x) {
            const auto v = static_cast<std::uint32_t>(LoadCell(pCells + x));
            piece.push_back(static_cast<std::uint8_t>(v));
            piece.push_back(static_cast<std::uint8_t>(v >> 8));
            piece.push_back(static_cast<std::uint8_t>(v >> 16));
            piece.push_back(static_cast<std::uint8_t>(v >> 24));
            if (piece.size() < kPiece)
                continue;
            if (pStop->load(std::memory_order_relaxed) != 0)
                return PngResult::Stopped;
            if (!flush()) {
                *pMessage = out.Failure();
                return PngResult::Failed;
            }
        }
    }
    if (!flush()) {
        *pMessage = out.Failure();
        return PngResult::Failed;
    }
    return PngResult::Written;
}

PngResult WriteCountImage(OutputFile& out, CountsFormat format, const std::int32_t* pCounts,
                          CountImageSize size, const RenderSettings& s, int nThreads, const PngPoll& poll,
                          const std::atomic<int>* pStop, std::string* pMessage) {
    if (format != CountsFormat::Npy)
        return WritePng(out, CountsJob(pCounts, size, s, nThreads), poll, pStop, pMessage);
    const std::int64_t W = size.width;
    const std::int64_t H = size.height;
    const bool bTopFirst = CountRowsFromTop(s);
    const CountRowOf rowOf = [pCounts, W, H, bTopFirst](std::int64_t row) {
        return pCounts + static_cast<std::size_t>((bTopFirst ? row : H - 1 - row) * W);
    };
    return WriteNpy(out, H, W, rowOf, pStop, pMessage);
}
