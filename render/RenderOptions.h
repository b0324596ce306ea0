// The command line of quadralume-render: its options, their checks and the help text.
#pragma once

#include "render/RenderSettings.h"

#include <optional>
#include <string>
#include <vector>

struct RenderCommand {
    enum class Action { Render, Help, Version };
    Action action = Action::Render;
    RenderSettings settings;
    std::string output;       // the picture
    std::string countsOutput; // the count image, empty for none
    bool bQuiet = false;
};

// Reads the arguments after the program's name, left to right, so that an option overrides what
// came before it (--from included). A refusal returns nothing and one line naming the option and
// what is wrong with it.
std::optional<RenderCommand> ParseRenderCommand(const std::vector<std::string>& args,
                                                std::int32_t nDefaultBands, std::string* pError);

std::string RenderHelpText();
std::string RenderVersionText();
