// libFuzzer target: the script parser and player.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input/script.h"

// The first argument runs from 0 to 3.5 in steps of 0.5, and odd passes play as Mobile while even
// ones play as Desktop, so one script meets both platforms.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<dg::ScriptEvent> ev;
    std::string err;
    if (dg::parse_script(text, "fuzz", ev, err)) {
        dg::ScriptPlayer p(std::move(ev));
        dg::InputState in;
        for (int i = 0; i < 8; ++i) {
            in.begin_frame();
            p.apply(i * 0.5, in, 720, i % 2 ? dg::Platform::Mobile : dg::Platform::Desktop);
        }
    }
    return 0;
}
