// Build tool: writes the program's icon as PNG files for the hicolor icon theme.
#include "res/Resource.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    AfxSetResourceSet(&QuadralumeResources());
    for (const int size : {16, 32, 48, 128, 256}) {
        const std::string path = std::string(argv[1]) + "/quadralume-" + std::to_string(size) + ".png";
        if (!AfxSaveIconPng(IDR_MAIN, size, path.c_str())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
