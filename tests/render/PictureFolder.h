// A test fixture that runs quadralume-render into a scratch folder of its own, and the comparison
// of a plain picture with its smooth twin that both engines' tests make.
#pragma once

#include "LinearReduce.h"
#include "RenderProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class PictureFolderTest : public ::testing::Test {
protected:
    // Runs the program; the picture's path comes last in args as the name given.
    void Render(std::vector<std::string> args, const std::string& name) {
        args.push_back("-o");
        args.push_back(m_folder / name);
        const RenderOutcome outcome = RunRender(args);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
    }
    std::string Bytes(const std::string& name) const { return ReadFileBytes(m_folder / name); }

    // Renders the picture of base plainly, with its counts, and with --smooth, and measures the
    // colour steps between neighbours whose counts differ by one.
    BoundarySteps SmoothStepsOf(const std::vector<std::string>& base) {
        std::vector<std::string> plain = base;
        plain.push_back("--counts=" + m_folder / "counts.png");
        Render(plain, "plain.png");
        std::vector<std::string> smooth = base;
        smooth.push_back("--smooth");
        Render(smooth, "smooth.png");
        return StepsAcrossCountBoundaries(LoadPng(m_folder / "counts.png"),
                                          Pixels(LoadPng(m_folder / "plain.png")),
                                          Pixels(LoadPng(m_folder / "smooth.png")));
    }

    ScratchFolder m_folder;
};
