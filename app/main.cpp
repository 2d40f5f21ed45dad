// doorgunner: the door gunner of a helicopter circling an enemy base camp.
#include <cstdio>

#include "options.h"
#include "platform/content/text_file.h"
#include "runner.h"

int main(int argc, char** argv) {
    dg::Options o;
    std::string error;
    if (!dg::parse_options(argc, argv, o, error)) {
        // Arguments are echoed escaped: a stray control byte must not reach the terminal raw.
        std::fprintf(stderr, "doorgunner: %s\n", dg::printable(error, 400).c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(dg::usage_text(), stdout);
        return 0;
    }
    if (o.version) {
        std::fputs(dg::version_text(), stdout);
        return 0;
    }
    return dg::run_game(o);
}
