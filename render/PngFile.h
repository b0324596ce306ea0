// The parts of a PNG file this program writes itself (signature, chunks, header, text), the
// writing of a whole one, and the bounded reading of the text of one it wrote.
#pragma once

#include "render/RenderSettings.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct PngFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 2; // 2: RGB, 0: grey
    std::uint32_t bytesPerPixel = 3;
};

inline constexpr std::uint8_t kPngColorRgb = 2;
inline constexpr std::uint8_t kPngColorGrey = 0;

// Writes the bytes of pixels [x0, x1) of picture row `row` (top row 0) to pOut, bytesPerPixel each.
using PackPixels =
    std::function<void(std::int64_t row, std::int64_t x0, std::int64_t x1, std::uint8_t* pOut)>;

// v as PNG stores every number: four bytes, the most significant first.
void PutPngU32(std::uint8_t* p, std::uint32_t v);

// The CRC of a chunk's type and data, the type given as four characters.
std::uint32_t PngChunkCrc(const char* type, const std::uint8_t* pData, std::size_t n);

// What stands around a chunk's data written apart from it: its length and type before, its CRC
// after, given the CRC-32 of the data alone (so that data compressed elsewhere need not be read again).
struct PngChunkFrame {
    std::uint8_t head[8];
    std::uint8_t crc[4];
};
PngChunkFrame PngChunkFrameFor(const char* type, std::size_t n, std::uint32_t dataCrc);

// A whole chunk (length, type, data, CRC) appended to *pOut.
void AppendPngChunk(std::vector<std::uint8_t>* pOut, const char* type, const std::uint8_t* pData,
                    std::size_t n);

// A text longer than this many bytes goes into a compressed chunk (zTXt); shorter ones stay plain.
inline constexpr std::size_t kPngCompressTextAbove = 1000;

// The signature, the header chunk and one text chunk per entry: everything before the image data.
std::vector<std::uint8_t> PngHead(const PngFormat& format, const TextEntries& texts);

// The text chunks of a PNG file, plain and compressed, read up to its first image data. Every length is
// checked against what a chunk may hold and against a bound on what is read at all, every CRC is checked, and
// anything malformed is refused with a reason in *pError.
bool ReadPngTextEntries(const std::string& path, TextEntries* pEntries, std::string* pError);
// The same from a stream open for reading, from its current position.
bool ReadPngTextEntries(std::FILE* pFile, TextEntries* pEntries, std::string* pError);

// The zlib level of both pictures, chosen by measurement (bench/RenderBench.cpp).
inline constexpr int kPngLevel = 1;

// What one PNG is made of.
struct PngJob {
    PngFormat format;
    TextEntries texts;
    PackPixels pack;
    int nThreads = 1;
    int nLevel = kPngLevel;
};

// Asked between strips: given the rows written so far, the rows from the top whose pixels are
// final (the image's height once all are).
using PngPoll = std::function<std::int64_t(std::int64_t rowsWritten)>;

enum class PngResult { Written, Stopped, Failed };

class OutputFile;

// Writes the whole PNG into an open output (without committing it), compressing strips on
// job.nThreads threads as their rows become ready. Stops early when *pStop becomes non-zero; a
// failure's reason goes to *pMessage.
PngResult WritePng(OutputFile& out, const PngJob& job, const PngPoll& poll, const std::atomic<int>* pStop,
                   std::string* pMessage);
