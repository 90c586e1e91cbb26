#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/command_line.h"

wxIMPLEMENT_APP_NO_MAIN(App);

int main(int argc, char** argv) {
    // The usage needs no display: answer it before the toolkit opens one.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "-?")) {
            std::fputs(tp::engine::command_line_usage(argv[0]).utf8_str(), stdout);
            return 0;
        }
    }
    return wxEntry(argc, argv);
}
