// The parts of a PNG file this program writes itself (signature, chunks, header, text) and the
// bounded reading of the text of one it wrote.
#pragma once

#include "render/RenderSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// The signature, the header chunk and one text chunk per entry: everything before the image data.
std::vector<std::uint8_t> PngHead(const PngFormat& format, const TextEntries& texts);

// The text chunks of a PNG file, read up to its first image data. Every length is checked against
// what a chunk may hold and against a bound on what is read at all, every CRC is checked, and
// anything malformed is refused with a reason in *pError.
bool ReadPngTextEntries(const std::string& path, TextEntries* pEntries, std::string* pError);
// The same from a stream open for reading, from its current position.
bool ReadPngTextEntries(std::FILE* pFile, TextEntries* pEntries, std::string* pError);
