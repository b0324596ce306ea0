// PNG chunks, written with zlib's CRC, and the text of a PNG file read back defensively.
#include "render/PngFile.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <sys/stat.h>

namespace {

// Builds PNG chunks and everything that precedes the image data, and reads the text chunks back.
// For writing, PngHead puts the signature, header and texts together through AppendPngChunk, while
// PngChunkFrameFor serves data that is kept elsewhere. For reading, the overload that takes a path
// opens the file and hands the stream to the other, which walks the chunks up to IDAT or IEND,
// bounding each length before it allocates and checking each CRC before it uses the data. The
// caller's entries change only when the whole walk succeeds.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// PNG's own limit on a chunk's length.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;
// Text chunks are a few dozen bytes each; anything near these bounds is not a file of ours.
constexpr std::uint32_t kMaxTextChunk = 64 * 1024;
// Bounds all chunks before the image together, since chunks that are not text have no smaller
// limit of their own.
constexpr std::uint64_t kMaxBytesBeforeImage = 16 * 1024 * 1024;
constexpr std::size_t kMaxTextEntries = 4096;
// A compressed text (a centre of a hundred thousand digits takes some 45 KiB) and what it may
// inflate to; a text longer than the command line can give is not one of ours.
constexpr std::uint32_t kMaxCompressedTextChunk = 1024 * 1024;
constexpr std::size_t kMaxInflatedText = 1024 * 1024;

// The bytes are widened before the shift; a plain byte would promote to a signed int, which 0xFF
// << 24 overflows.
std::uint32_t GetU32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Lets a unique_ptr close the file on every return path; unique_ptr does not call it for a null
// pointer.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A short read is a failure, whether the file ended or an error occurred. A length of 0 succeeds
// without touching p, which may be null for an empty vector.
bool ReadExactly(std::FILE* f, void* p, std::size_t n) {
    return n == 0 || std::fread(p, 1, n, f) == n;
}

// A compressed text's bytes after its keyword (the method, then the zlib stream) replaced by the
// text; false when the method is not zlib's, the stream is damaged or the text is too long.
bool InflateText(std::string* pValue) {
    if (pValue->empty() || (*pValue)[0] != 0)
        return false;
    // Zeroed fields make zlib use its own allocator.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    // One byte more than the limit, so a text that is too long shows itself: 1048577 bytes fill
    // the buffer and fail the test of n below, while 1048576 still pass.
    std::string text(kMaxInflatedText + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(pValue->data() + 1);
    z.avail_in = static_cast<uInt>(pValue->size() - 1);
    z.next_out = reinterpret_cast<Bytef*>(text.data());
    z.avail_out = static_cast<uInt>(text.size());
    // One call must finish the stream, as all input and the largest permitted output are at hand.
    // Any result but Z_STREAM_END means a cut, damaged or oversized text.
    const int result = inflate(&z, Z_FINISH);
    const std::size_t n = text.size() - z.avail_out;
    // Input left over after the stream's end is refused too.
    const bool bWhole = result == Z_STREAM_END && z.avail_in == 0 && n <= kMaxInflatedText;
    // Comes before both returns, so zlib's state is freed on failure as well.
    inflateEnd(&z);
    if (!bWhole)
        return false;
    text.resize(n);
    *pValue = std::move(text);
    return true;
}

// The keyword and the text of a text chunk's data, the text inflated when it is compressed.
bool AppendTextEntry(const std::vector<std::uint8_t>& data, bool isCompressed, TextEntries* pEntries,
                     std::string* pError) {
    // The first zero byte ends the keyword: for "Title", a zero and "abc", keyLength is 5 and the
    // value starts at byte 6.
    const auto* pNul = static_cast<const std::uint8_t*>(std::memchr(data.data(), 0, data.size()));
    const std::size_t keyLength = pNul != nullptr ? static_cast<std::size_t>(pNul - data.data()) : 0;
    if (pNul == nullptr || keyLength < 1 || keyLength > 79) {
        *pError = "holds a text chunk without a valid keyword";
        return false;
    }
    if (pEntries->size() >= kMaxTextEntries) {
        *pError = "holds too many text chunks";
        return false;
    }
    std::string value(data.begin() + static_cast<std::ptrdiff_t>(keyLength) + 1, data.end());
    if (isCompressed && !InflateText(&value)) {
        *pError = "holds a compressed text chunk that does not inflate to at most 1 MiB";
        return false;
    }
    pEntries->emplace_back(std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keyLength)),
                           std::move(value));
    return true;
}

} // namespace

// Shifts make the result independent of the machine's byte order: 258 is stored as 0, 0, 1, 2.
void PutPngU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t PngChunkCrc(const char* type, const std::uint8_t* pData, std::size_t n) {
    // The CRC starts with the type and runs on into the data, but leaves out the length. With n =
    // 0 the loop is skipped, so pData may be null, as for IEND.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // crc32 takes at most a uInt at a time.
    while (n > 0) {
        const std::size_t piece = n < (1u << 30) ? n : (1u << 30);
        crc = crc32(crc, pData, static_cast<uInt>(piece));
        pData += piece;
        n -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

// crc32_combine joins the two CRCs as if type and data had been read in one run. It needs the
// exact n that dataCrc covers, and a dataCrc begun from crc32's initial value.
PngChunkFrame PngChunkFrameFor(const char* type, std::size_t n, std::uint32_t dataCrc) {
    PngChunkFrame frame;
    PutPngU32(frame.head, static_cast<std::uint32_t>(n));
    std::memcpy(frame.head + 4, type, 4);
    const uLong typeCrc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    PutPngU32(frame.crc,
              static_cast<std::uint32_t>(crc32_combine(typeCrc, dataCrc, static_cast<z_off_t>(n))));
    return frame;
}

// The length field counts the data alone. pData must not point into *pOut, whose storage may move
// as it grows.
void AppendPngChunk(std::vector<std::uint8_t>* pOut, const char* type, const std::uint8_t* pData,
                    std::size_t n) {
    std::uint8_t head[8];
    PutPngU32(head, static_cast<std::uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    pOut->insert(pOut->end(), head, head + 8);
    if (n > 0)
        pOut->insert(pOut->end(), pData, pData + n);
    std::uint8_t crc[4];
    PutPngU32(crc, PngChunkCrc(type, pData, n));
    pOut->insert(pOut->end(), crc, crc + 4);
}

std::vector<std::uint8_t> PngHead(const PngFormat& format, const TextEntries& texts) {
    std::vector<std::uint8_t> out(kSignature, kSignature + 8);
    // Two four-byte numbers and five single bytes make the 13 that the reader insists on.
    std::uint8_t ihdr[13];
    PutPngU32(ihdr, format.width);
    PutPngU32(ihdr + 4, format.height);
    ihdr[8] = format.bitDepth;
    ihdr[9] = format.colorType;
    ihdr[10] = 0; // deflate
    ihdr[11] = 0; // adaptive filtering (every row uses filter None)
    ihdr[12] = 0; // not interlaced
    AppendPngChunk(&out, "IHDR", ihdr, sizeof ihdr);
    for (const auto& [key, value] : texts) {
        // A key has to be 1 to 79 bytes without a zero byte, or AppendTextEntry refuses the file
        // when it is read back.
        std::vector<std::uint8_t> data(key.begin(), key.end());
        data.push_back(0);
        if (value.size() <= kPngCompressTextAbove) {
            data.insert(data.end(), value.begin(), value.end());
            AppendPngChunk(&out, "tEXt", data.data(), data.size());
            continue;
        }
        // Keyword, its end, compression method 0 (zlib), the zlib stream.
        data.push_back(0);
        const std::size_t head = data.size();
        // Goes in as the room available and comes back as the bytes used, hence the second resize.
        uLongf nPacked = compressBound(static_cast<uLong>(value.size()));
        data.resize(head + nPacked);
        // Into a buffer of compressBound's size zlib fails only for want of memory.
        if (compress2(data.data() + head, &nPacked, reinterpret_cast<const Bytef*>(value.data()),
                      static_cast<uLong>(value.size()), Z_BEST_COMPRESSION) != Z_OK)
            throw std::bad_alloc();
        data.resize(head + nPacked);
        AppendPngChunk(&out, "zTXt", data.data(), data.size());
    }
    return out;
}

bool ReadPngTextEntries(const std::string& path, TextEntries* pEntries, std::string* pError) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *pError = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    // On Linux fopen can open a folder for reading, so this gives a clearer reason than a failed
    // signature. A failing fstat is ignored and left to the reads.
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        *pError = "is a folder, not a PNG file";
        return false;
    }
    return ReadPngTextEntries(file.get(), pEntries, pError);
}

bool ReadPngTextEntries(std::FILE* pFile, TextEntries* pEntries, std::string* pError) {
    std::uint8_t signature[8];
    if (!ReadExactly(pFile, signature, 8) || std::memcmp(signature, kSignature, 8) != 0) {
        *pError = "is not a PNG file";
        return false;
    }
    TextEntries entries;
    std::uint64_t nRead = 8;
    std::vector<std::uint8_t> data;
    for (bool first = true;; first = false) {
        std::uint8_t head[8];
        if (!ReadExactly(pFile, head, 8)) {
            *pError = "ends before its image data";
            return false;
        }
        const std::uint32_t length = GetU32(head);
        char type[5] = {};
        std::memcpy(type, head + 4, 4);
        // Checked before the type is put into any message, so those stay printable.
        for (int k = 0; k < 4; ++k) {
            const char c = type[k];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                *pError = "holds a chunk whose type is not four letters";
                return false;
            }
        }
        if (length > kMaxChunkLength) {
            *pError = std::string("holds a ") + type + " chunk longer than PNG allows";
            return false;
        }
        const bool isHeader = std::strcmp(type, "IHDR") == 0;
        // One test covers two faults: a first chunk other than IHDR, and an IHDR further on.
        if (first != isHeader) {
            *pError = "does not start with a PNG header chunk";
            return false;
        }
        // Leaves before the length counts toward the limits, so the image data is never read.
        if (std::strcmp(type, "IDAT") == 0 || std::strcmp(type, "IEND") == 0)
            break;
        const bool isCompressed = std::strcmp(type, "zTXt") == 0;
        const bool isText = isCompressed || std::strcmp(type, "tEXt") == 0;
        if ((isHeader && length != 13) ||
            (isText && length > (isCompressed ? kMaxCompressedTextChunk : kMaxTextChunk))) {
            *pError = std::string("holds a ") + type + " chunk of a wrong length";
            return false;
        }
        // The 12 bytes are length, type and CRC. The sum is kept in 64 bits and tested before data
        // is resized, so a false length cannot cause a huge allocation.
        nRead += 12 + std::uint64_t{length};
        if (nRead > kMaxBytesBeforeImage) {
            *pError = "holds more than 16 MiB before its image data";
            return false;
        }
        data.resize(length);
        std::uint8_t crc[4];
        if (!ReadExactly(pFile, data.data(), length) || !ReadExactly(pFile, crc, 4)) {
            *pError = "ends in the middle of a chunk";
            return false;
        }
        if (PngChunkCrc(type, data.data(), length) != GetU32(crc)) {
            *pError = std::string("holds a ") + type + " chunk whose CRC is wrong";
            return false;
        }
        // Other chunks, the header among them, are read and CRC-checked, then dropped.
        if (!isText)
            continue;
        if (!AppendTextEntry(data, isCompressed, &entries, pError))
            return false;
    }
    *pEntries = std::move(entries);
    return true;
}
