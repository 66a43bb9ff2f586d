#include "app/options.h"

#include <cstdio>
#include <cstring>

int parse_options(int argc, char** argv, AppOptions& opts) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--simulate") == 0) {
            opts.simulate = true;
        } else {
            std::fprintf(stderr, "iicadj: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    return -1;
}
