// libFuzzer target: the content loader must refuse any input with a message, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/setup.h"
#include "platform/content/loader.h"
#include "platform/loop/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    dg::World w;
    dg::WorldOptions o;
    o.content_dir = DG_FUZZ_CONTENT_DIR;
    dg::register_everything(w, o);
    std::string err;
    if (dg::load_scene_text(w, text, "fuzz", err)) {
        // A scene that loads must also run.
        for (int i = 0; i < 3; ++i) w.step(1.0f / 60);
    }
    // Templates go through the same builder with a root of their own.
    dg::load_template_text(w, text, "fuzz-template", err);
    return 0;
}
