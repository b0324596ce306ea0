// Tool: draws the program's icon at every size of the icon theme into res/icons (the files that are
// installed), run by scripts/redraw-icons.sh whenever the icon's drawing code changes.
#include "res/Resource.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    AfxSetResourceSet(&QuadralumeResources());
    for (const int size : kIconSizes) {
        const std::string path = std::string(argv[1]) + "/quadralume-" + std::to_string(size) + ".png";
        if (!AfxSaveIconPng(IDR_MAIN, size, path.c_str())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
