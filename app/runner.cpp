#include "runner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/MatchState.h"
#include "game/setup.h"
#include "platform/content/loader.h"
#include "platform/input/script.h"
#include "platform/loop/world.h"
#include "report.h"

#ifndef DG_CONTENT_DIR
#define DG_CONTENT_DIR "content"
#endif

namespace dg {

namespace fs = std::filesystem;

namespace {

std::string default_prefs_dir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/doorgunner";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/doorgunner";
    return ".doorgunner";
}

std::string default_content_dir() {
    std::error_code ec;
    if (fs::exists("content/scenes/order.json", ec)) return "content";
    return DG_CONTENT_DIR;
}

int fail(const std::string& msg) {
    std::fprintf(stderr, "doorgunner: %s\n", msg.c_str());
    return 2;
}

}  // namespace

int run_game(const Options& o) {
    std::string error;
    std::vector<ScriptEvent> events;
    if (!o.script.empty()) {
        std::string text;
        if (!read_text_file(o.script, text, error)) return fail(error);
        if (!parse_script(text, o.script, events, error)) return fail(error);
    }

    WorldOptions wo;
    wo.content_dir = o.content_dir.empty() ? default_content_dir() : o.content_dir;
    wo.prefs_path = (o.prefs_dir.empty() ? default_prefs_dir() : o.prefs_dir) + "/prefs.json";
    wo.seed = o.seed_given ? o.seed
                           : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    wo.platform = o.platform;
    wo.screen_width = o.width;
    wo.screen_height = o.height;
    wo.headless = true;
    if (!o.headless)
        std::fprintf(stderr, "doorgunner: the window is not available in this build; running headless\n");

    World w;
    w.log().set_echo(o.verbose);
    if (!setup_world(w, wo, error)) return fail(error);
    if (o.level > 0) MainMenuStatics::Levelselected = o.level;
    if (!w.load_scene_now(o.scene, error)) return fail(error);

    ScriptPlayer script(std::move(events));
    nlohmann::json snapshots = nlohmann::json::array();
    const float dt = 1.0f / 60.0f;
    bool quit = false;
    while (!quit) {
        if (o.seconds >= 0 && w.real_time() + 1e-9 >= o.seconds) break;
        w.begin_input_frame();
        auto cmds = script.apply(w.real_time(), w.input(), w.screen_height(), w.platform());
        w.step(dt);
        if (!w.fatal_error().empty()) break;
        for (auto& c : cmds) {
            if (c.kind == ScriptEvent::Kind::Dump) snapshots.push_back(take_snapshot(w, c.text));
            else if (c.kind == ScriptEvent::Kind::Quit) quit = true;
            else if (c.kind == ScriptEvent::Kind::Screenshot)
                w.log("screenshot " + c.text + " skipped: no renderer in this build");
        }
        if (w.quit_requested()) quit = true;
    }

    if (!w.prefs().flush()) std::fprintf(stderr, "doorgunner: %s\n", w.prefs().notice().c_str());
    if (!o.report.empty()) {
        std::string err;
        if (!write_json_file(o.report, build_report(w, snapshots), err)) return fail(err);
    }
    if (!w.fatal_error().empty()) return fail(w.fatal_error());
    return 0;
}

}  // namespace dg
