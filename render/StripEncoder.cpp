// Strips of filtered rows packed and deflated by a pool of threads, handed over in order.
#include "render/StripEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace {

// Pixels packed at a time into a thread's small buffer before they are copied into the strip.
constexpr std::int64_t kPackPixels = 4096;

} // namespace

StripEncoder::StripEncoder(const PngFormat& format, PackPixels pack, int nThreads, int level)
    : m_format(format), m_pack(std::move(pack)), m_nLevel(level),
      m_nStride(1 + std::uint64_t{format.width} * format.bytesPerPixel), m_nTotal(m_nStride * format.height),
      m_nStrips((m_nTotal + kStripBytes - 1) / kStripBytes) {
    const int n = std::max(nThreads, 1);
    m_nWindow = static_cast<std::size_t>(4 * n);
    m_slots.resize(m_nWindow);
    m_threads.reserve(static_cast<std::size_t>(n));
    // A thread the system refuses ends the image rather than the program: the threads that run
    // are told to stop, and the writer sees the encoder unhealthy.
    try {
        for (int k = 0; k < n; ++k)
            m_threads.emplace_back([this] { ThreadMain(); });
    } catch (const std::system_error&) {
        std::lock_guard lock(m_mutex);
        m_bFailed = true;
        m_bNoThread = true;
    }
    m_wakeEncoders.notify_all();
}

StripEncoder::~StripEncoder() {
    Stop();
}

void StripEncoder::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wakeEncoders.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

void StripEncoder::SetReadyRows(std::int64_t rows) {
    {
        std::lock_guard lock(m_mutex);
        if (rows <= m_nReadyRows)
            return;
        m_nReadyRows = rows;
    }
    m_wakeEncoders.notify_all();
}

bool StripEncoder::Healthy() {
    std::lock_guard lock(m_mutex);
    return !m_bFailed;
}

const char* StripEncoder::Trouble() {
    std::lock_guard lock(m_mutex);
    return m_bNoThread ? "a compression thread could not be started" : "memory ran short while compressing";
}

std::int64_t StripEncoder::LastRowOf(std::uint64_t nStrip) const {
    const std::uint64_t end = std::min(m_nTotal, (nStrip + 1) * kStripBytes);
    return static_cast<std::int64_t>((end - 1) / m_nStride);
}

bool StripEncoder::TakeNext(CompressedStrip* pStrip, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (m_nTaken >= m_nStrips)
        return false;
    Slot& slot = m_slots[m_nTaken % m_nWindow];
    if (!m_wakeTaker.wait_for(lock, timeout,
                              [&] { return m_bFailed || (slot.bDone && slot.nStrip == m_nTaken); }))
        return false;
    if (m_bFailed)
        return false;
    // The caller's buffer from the last strip goes back into the slot, so that buffers are reused
    // instead of freed: freeing them hands pages back to the system, which costs every core a TLB
    // flush.
    std::swap(pStrip->bytes, slot.strip.bytes);
    pStrip->crc = slot.strip.crc;
    m_adler = static_cast<std::uint32_t>(
        adler32_combine(m_adler, slot.adler, static_cast<z_off_t>(slot.nRawBytes)));
    slot.bDone = false;
    ++m_nTaken;
    lock.unlock();
    m_wakeEncoders.notify_one();
    return true;
}

void StripEncoder::ThreadMain() {
    z_stream stream{};
    // Raw deflate (no zlib header or trailer per strip): the header and the Adler-32 are written
    // once for the whole image.
    const bool bStream = deflateInit2(&stream, m_nLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> pixels;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wakeEncoders.wait(lock, [&] {
            return m_bStop || m_bFailed ||
                   (m_nNext < m_nStrips && m_nNext < m_nTaken + m_nWindow &&
                    LastRowOf(m_nNext) < m_nReadyRows);
        });
        if (m_bStop || m_bFailed)
            break;
        const std::uint64_t nStrip = m_nNext++;
        // The slot is this thread's alone until it is marked done: the taker waits for that.
        Slot& slot = m_slots[nStrip % m_nWindow];
        lock.unlock();
        bool bOk = bStream;
        try {
            bOk = bOk && Encode(nStrip, &slot, raw, pixels, &stream);
        } catch (const std::bad_alloc&) {
            bOk = false;
        }
        lock.lock();
        if (!bOk) {
            m_bFailed = true;
            m_wakeEncoders.notify_all();
        } else {
            slot.bDone = true;
            slot.nStrip = nStrip;
        }
        m_wakeTaker.notify_one();
    }
    lock.unlock();
    if (bStream)
        deflateEnd(&stream);
}

bool StripEncoder::Encode(std::uint64_t nStrip, Slot* pSlot, std::vector<std::uint8_t>& raw,
                          std::vector<std::uint8_t>& pixels, void* pStream) {
    const std::uint64_t begin = nStrip * kStripBytes;
    const std::uint64_t end = std::min(m_nTotal, begin + kStripBytes);
    const std::uint64_t bpp = m_format.bytesPerPixel;
    raw.resize(static_cast<std::size_t>(end - begin));
    pixels.resize(static_cast<std::size_t>(kPackPixels * static_cast<std::int64_t>(bpp)));

    // The strip's bytes row by row: a filter byte (None) at each row's start, then pixel bytes,
    // packed a few thousand pixels at a time; a strip may start or end inside a pixel.
    std::uint8_t* pOut = raw.data();
    for (std::uint64_t pos = begin; pos < end;) {
        const std::uint64_t row = pos / m_nStride;
        const std::uint64_t rowStart = row * m_nStride;
        const std::uint64_t segEnd = std::min(end, rowStart + m_nStride);
        if (pos == rowStart) {
            *pOut++ = 0;
            ++pos;
            continue;
        }
        const std::uint64_t b0 = pos - rowStart - 1; // pixel bytes [b0, b1) of this row
        const std::uint64_t b1 = segEnd - rowStart - 1;
        for (std::uint64_t px = b0 / bpp; px * bpp < b1; px += kPackPixels) {
            const std::uint64_t pxEnd = std::min<std::uint64_t>(px + kPackPixels, (b1 + bpp - 1) / bpp);
            m_pack(static_cast<std::int64_t>(row), static_cast<std::int64_t>(px),
                   static_cast<std::int64_t>(pxEnd), pixels.data());
            const std::uint64_t from = std::max(b0, px * bpp);
            const std::uint64_t to = std::min(b1, pxEnd * bpp);
            std::memcpy(pOut, pixels.data() + (from - px * bpp), static_cast<std::size_t>(to - from));
            pOut += to - from;
        }
        pos = segEnd;
    }

    auto& stream = *static_cast<z_stream*>(pStream);
    if (deflateReset(&stream) != Z_OK)
        return false;
    const uLong bound = deflateBound(&stream, static_cast<uLong>(raw.size())) + 16;
    std::vector<std::uint8_t>& out = pSlot->strip.bytes;
    out.resize(bound);
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // Every strip but the last ends with an empty stored block, on a byte boundary and not final,
    // so that the next strip's blocks can follow it directly.
    const bool bLast = nStrip + 1 == m_nStrips;
    const int rc = deflate(&stream, bLast ? Z_FINISH : Z_SYNC_FLUSH);
    if ((bLast && rc != Z_STREAM_END) || (!bLast && rc != Z_OK) || stream.avail_in != 0 ||
        stream.avail_out == 0)
        return false;
    out.resize(out.size() - stream.avail_out);
    pSlot->nRawBytes = raw.size();
    pSlot->adler = static_cast<std::uint32_t>(adler32(1L, raw.data(), static_cast<uInt>(raw.size())));
    pSlot->strip.crc = static_cast<std::uint32_t>(crc32(0L, out.data(), static_cast<uInt>(out.size())));
    return true;
}
