// Fuzz target for reading a picture's settings back: any bytes as a PNG file must be read or
// refused without a crash, a leak or an unbounded allocation, and whatever settings come back
// must describe a picture the program can size.
#include "render/PngFile.h"
#include "render/RenderSettings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void CheckSettings(const TextEntries& entries) {
    std::string error;
    const auto settings = SettingsFromText(entries, &error);
    if (settings) {
        if (settings->region.xMin > settings->region.xMax || settings->region.yMin > settings->region.yMax ||
            settings->nSize < 1 || settings->nBands < 1 || settings->nPalette < 0 || settings->nPalette > 7)
            std::abort();
        // What was read writes back to entries that read again to the same settings.
        const auto again = SettingsFromText(SettingsToText(*settings), &error);
        if (!again || again->nSize != settings->nSize || again->region.xMin != settings->region.xMin ||
            again->inversionRatio != settings->inversionRatio || again->bInversion != settings->bInversion)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as a file; the fuzzer seldom gets a chunk's CRC right, so the same bytes are also
    // read as lines "key=value" of entries, to reach the reading of each setting.
    TextEntries lines;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        const std::size_t eq = line.find('=');
        lines.emplace_back(line.substr(0, eq), eq == std::string::npos ? "" : line.substr(eq + 1));
        pos = end + 1;
    }
    CheckSettings(lines);

    std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (f == nullptr)
        return 0;
    TextEntries entries;
    std::string error;
    const bool bRead = ReadPngTextEntries(f, &entries, &error);
    std::fclose(f);
    if (!bRead) {
        if (error.empty())
            std::abort();
        return 0;
    }
    CheckSettings(entries);
    return 0;
}
