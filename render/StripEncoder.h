// The image data of a PNG compressed in strips on several threads at once, pigz-style: each strip
// is an independent run of deflate blocks ending on a byte boundary, so that the strips, taken in
// order behind a zlib header and followed by the combined Adler-32, make one valid zlib stream.
#pragma once

#include "render/PngFile.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// One compressed strip as it is handed over, in order.
struct CompressedStrip {
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc = 0; // CRC-32 of bytes alone
};

class StripEncoder {
public:
    // The encoder threads start at once and wait for rows to be declared ready. A thread that
    // cannot be started, or memory that is short, leaves the encoder unhealthy.
    StripEncoder(const PngFormat& format, PackPixels pack, int nThreads, int level);
    ~StripEncoder();
    StripEncoder(const StripEncoder&) = delete;
    StripEncoder& operator=(const StripEncoder&) = delete;

    std::uint64_t StripCount() const { return m_nStrips; }

    // The rows from the top, 0 to height, whose pixels are final; only grows.
    void SetReadyRows(std::int64_t rows);

    // The next strip in order, waiting at most `timeout` for it; false when it is not done yet, or
    // when every strip has been taken.
    bool TakeNext(CompressedStrip* pStrip, std::chrono::milliseconds timeout);

    // The Adler-32 of all the image's filtered rows, once every strip has been taken.
    std::uint32_t Adler() const { return m_adler; }

    // False after a strip could not be compressed (memory was short) or a thread could not start.
    bool Healthy();
    // Why it is not healthy, as the end of a sentence.
    const char* Trouble();

    // Ends the threads; strips not yet taken are dropped.
    void Stop();

    // Each strip holds this many bytes of filtered rows (the last fewer).
    static constexpr std::uint64_t kStripBytes = 256 * 1024;

private:
    struct Slot {
        bool bDone = false;
        std::uint64_t nStrip = 0;
        std::uint64_t nRawBytes = 0;
        std::uint32_t adler = 0;
        CompressedStrip strip;
    };

    void ThreadMain();
    bool Encode(std::uint64_t nStrip, Slot* pSlot, std::vector<std::uint8_t>& raw,
                std::vector<std::uint8_t>& pixels, void* pStream);
    std::int64_t LastRowOf(std::uint64_t nStrip) const;

    const PngFormat m_format;
    const PackPixels m_pack;
    const int m_nLevel;
    const std::uint64_t m_nStride; // bytes of one filtered row: the filter byte and the pixels
    const std::uint64_t m_nTotal;
    const std::uint64_t m_nStrips;
    std::size_t m_nWindow = 1; // strips in flight at most: bounds the memory held

    // Guarded by m_mutex: everything below but the threads and m_adler (the taker's alone).
    std::mutex m_mutex;
    std::condition_variable m_wakeEncoders; // rows ready, a slot freed, a failure or stop
    std::condition_variable m_wakeTaker;    // a strip done, or a failure
    std::int64_t m_nReadyRows = 0;
    std::uint64_t m_nNext = 0;  // the next strip a thread takes up
    std::uint64_t m_nTaken = 0; // the next strip TakeNext hands over
    bool m_bStop = false;
    bool m_bFailed = false;
    bool m_bNoThread = false;
    std::vector<Slot> m_slots; // strip s lives in slot s % m_nWindow

    std::uint32_t m_adler = 1;
    std::vector<std::thread> m_threads;
};
