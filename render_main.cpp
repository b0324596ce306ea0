// The entry point of quadralume-render, the command-line picture writer.
#include "render/RenderMain.h"

int main(int argc, char** argv) {
    return RenderMain(argc, argv);
}
