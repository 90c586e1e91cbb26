// tpfs: the file-system layer from the command line.
#include <cstdio>
#include <cstring>

#include "engine/app_info.h"

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: tpfs COMMAND [ARGS...]\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tpfs %s\n", tp::engine::version_string());
        return 0;
    }
    std::fprintf(stderr, "usage: tpfs COMMAND [ARGS...]\n");
    return 2;
}
