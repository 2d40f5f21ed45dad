// doorgunner: the door gunner of a helicopter circling an enemy base camp.
//
// The end of the process: once a run has saved and written everything, the process ends
// without taking the World and the window down piece by piece; the operating system frees
// its memory, closes the window and ends the sound device, whose orderly close alone waits
// some 50 ms for the device to drain (the renderer's and GL driver's teardown another
// 10-20 ms). Builds with the address sanitizer take everything down in order, so that a
// leak still shows; so does the browser build, whose page lives on.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "options.h"
#include "platform/content/text_file.h"
#include "platform/loop/world.h"
#include "runner.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__) || defined(__ANDROID__)
#define DG_ORDERLY_END 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DG_ORDERLY_END 1
#endif
#endif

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
    auto world = std::make_unique<dg::World>();
    auto leftovers = std::make_unique<dg::RunLeftovers>();
    const int status = dg::run_game(o, *world, leftovers.get());
#ifndef DG_ORDERLY_END
    std::fflush(nullptr);
    std::_Exit(status);
#endif
    return status;
}
