// The command line of quadralume-render: its options, their checks and the help text.
#pragma once

#include "render/RenderSettings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct RenderCommand {
    enum class Action { Render, Help, Version };
    Action action = Action::Render;
    RenderSettings settings;
    std::string output;       // the picture; "-" for the standard output
    std::string countsOutput; // the count image, empty for none
    bool bQuiet = false;
    // The file the region and the size were last taken from by --from, empty when typed (or
    // default): a refusal of the geometry names where it came from.
    std::string regionFrom;
    std::string sizeFrom;
    // What the command line itself gave after the last --from: a centre and a region are not
    // both given, a radius only with a centre, and W x H only with a centre.
    bool bTypedCenter = false;
    bool bTypedRegion = false;
    bool bTypedRadius = false;
    bool bSizeWxH = false;
};

// One option: its long name (without the dashes), its short letter (0 for none), the name of its
// value in the help (null for an option without one), its help text (lines after the first
// indented by the help itself) and what it does to the command. A handler that refuses the value
// returns false with the reason, which follows the option's name in the message.
struct RenderOption {
    const char* name;
    char shortName;
    const char* valueName;
    const char* help;
    bool (*apply)(RenderCommand& cmd, const std::string& value, std::string* pWhy);
};

// Every option of the program, in the order the help lists them.
std::span<const RenderOption> RenderOptionTable();

// Reads the arguments after the program's name with getopt_long, left to right, so that an option
// overrides what came before it (--from included). A refusal returns nothing and one line naming
// the option and what is wrong with it.
std::optional<RenderCommand> ParseRenderCommand(const std::vector<std::string>& args,
                                                std::int32_t nDefaultBands, std::string* pError);

std::string RenderHelpText();
