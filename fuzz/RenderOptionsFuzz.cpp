// Fuzz target for quadralume-render's option parser: any arguments (the input split at NUL bytes)
// must parse or be refused with one line, and an accepted command must be one the program can run.
#include "render/DeepOptions.h"
#include "render/RenderOptions.h"
#include "render/SuperSample.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    // --from opens files; a fuzzer that named a FIFO or a device could wait forever. The reading
    // of a picture's settings has a target of its own.
    for (const std::string& a : args) {
        if (a.rfind("--f", 0) == 0)
            return 0;
    }
    std::string error;
    const auto cmd = ParseRenderCommand(args, 4, &error);
    if (!cmd) {
        // A refusal is one line, naming what it refuses.
        if (error.empty() || error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    if (cmd->action != RenderCommand::Action::Render)
        return 0;
    const CountImageSize s = PictureSizeFor(cmd->settings);
    if (cmd->output.empty() || cmd->countsOutput == "-" || s.width < 1 || s.height < 1 ||
        cmd->settings.nBands < 1 || cmd->settings.nBands > kMaxBands || cmd->settings.nSuperSample < 1 ||
        cmd->settings.nSuperSample > kMaxSuperSample)
        std::abort();
    // A centre's view is one the deep engine takes, at a size it takes.
    if (cmd->settings.HasCenter() && CheckDeepView(DeepViewOf(cmd->settings)))
        std::abort();
    return 0;
}
