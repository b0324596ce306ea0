// Writing a whole PNG: the head, the image data as the strip encoder hands it over, the trailer.
#include "render/OutputFile.h"
#include "render/PngFile.h"
#include "render/StripEncoder.h"

#include <chrono>

namespace {

// A small chunk, built whole and written in one go.
bool WriteChunk(OutputFile& out, const char* type, const std::uint8_t* pData, std::size_t n) {
    std::vector<std::uint8_t> chunk;
    AppendPngChunk(&chunk, type, pData, n);
    return out.Write(chunk.data(), chunk.size());
}

// One strip's chunk, written around its compressed bytes with the CRC the encoder took of them.
bool WriteImageDataChunk(OutputFile& out, const CompressedStrip& strip) {
    const PngChunkFrame frame = PngChunkFrameFor("IDAT", strip.bytes.size(), strip.crc);
    return out.Write(frame.head, sizeof frame.head) && out.Write(strip.bytes.data(), strip.bytes.size()) &&
           out.Write(frame.crc, sizeof frame.crc);
}

} // namespace

PngResult WritePng(OutputFile& out, const PngJob& job, const PngPoll& poll, const std::atomic<int>* pStop,
                   std::string* pMessage) {
    const auto writeFailed = [&] {
        *pMessage = out.Failure();
        return PngResult::Failed;
    };
    const std::vector<std::uint8_t> head = PngHead(job.format, job.texts);
    // The zlib stream's header: deflate with a 32 KiB window, no dictionary (0x7801 % 31 == 0).
    const std::uint8_t zlibHead[2] = {0x78, 0x01};
    if (!out.Write(head.data(), head.size()) || !WriteChunk(out, "IDAT", zlibHead, 2))
        return writeFailed();

    StripEncoder encoder(job.format, job.pack, job.nThreads, job.nLevel);
    const std::uint64_t stride = 1 + std::uint64_t{job.format.width} * job.format.bytesPerPixel;
    const std::int64_t height = job.format.height;
    std::uint64_t nTaken = 0;
    CompressedStrip strip;
    while (nTaken < encoder.StripCount()) {
        if (pStop->load(std::memory_order_relaxed) != 0)
            return PngResult::Stopped;
        const auto rowsWritten = static_cast<std::int64_t>(nTaken * StripEncoder::kStripBytes / stride);
        const std::int64_t ready = poll(rowsWritten);
        encoder.SetReadyRows(ready);
        // While rows are still computing, the busy flags are looked at every millisecond.
        const auto wait = std::chrono::milliseconds(ready < height ? 1 : 50);
        for (bool bFirst = true; encoder.TakeNext(&strip, bFirst ? wait : std::chrono::milliseconds(0));
             bFirst = false) {
            if (!WriteImageDataChunk(out, strip))
                return writeFailed();
            ++nTaken;
        }
        if (!encoder.Healthy()) {
            *pMessage = out.Shown() + " cannot be written: " + encoder.Trouble();
            return PngResult::Failed;
        }
    }
    std::uint8_t trailer[4];
    PutPngU32(trailer, encoder.Adler());
    if (!WriteChunk(out, "IDAT", trailer, 4) || !WriteChunk(out, "IEND", nullptr, 0))
        return writeFailed();
    return PngResult::Written;
}
