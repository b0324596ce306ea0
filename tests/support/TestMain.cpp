// The main of every test program: the windowing system in offscreen mode, then GoogleTest.
#include "platform/App.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    AfxInitForTests(&argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
