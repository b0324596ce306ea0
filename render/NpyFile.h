// The count image's file: a 16-bit grey PNG, or a NumPy .npy file of format 1.0, unsigned 32-bit
// little-endian numbers ('<u4'), shape (height, width), C order, the picture's top row first.
#pragma once

#include "app/RunGeometry.h"
#include "render/PngFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class OutputFile;

// The formats a count image is written in, told by the name's ending (in either case).
enum class CountsFormat { None, Png, Npy };

// Slashes at the end do not hide the name's ending: such a name is refused later as a folder's.
inline CountsFormat CountsFormatOf(std::string_view name) {
    while (!name.empty() && name.back() == '/')
        name.remove_suffix(1);
    const auto endsIn = [name](std::string_view ending) {
        if (name.size() <= ending.size())
            return false;
        for (std::size_t k = 0; k < ending.size(); ++k) {
            char c = name[name.size() - ending.size() + k];
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (c != ending[k])
                return false;
        }
        return true;
    };
    return endsIn(".png") ? CountsFormat::Png : (endsIn(".npy") ? CountsFormat::Npy : CountsFormat::None);
}

// The magic, the version, the header's length and the header itself, padded with spaces and
// ended by a newline so that the data begins on a multiple of 64 bytes.
std::string NpyHead(std::int64_t height, std::int64_t width);

// The cells of picture row `row` (top row 0), width of them.
using CountRowOf = std::function<const std::int32_t*(std::int64_t row)>;

// Writes the whole file into an open output (without committing it). Stops early when *pStop
// becomes non-zero; a failure's reason goes to *pMessage.
PngResult WriteNpy(OutputFile& out, std::int64_t height, std::int64_t width, const CountRowOf& rowOf,
                   const std::atomic<int>* pStop, std::string* pMessage);

// The count image of a run with settings s in the given format, upright either way.
PngResult WriteCountImage(OutputFile& out, CountsFormat format, const std::int32_t* pCounts,
                          CountImageSize size, const RenderSettings& s, int nThreads, const PngPoll& poll,
                          const std::atomic<int>* pStop, std::string* pMessage);
