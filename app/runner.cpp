#include "runner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/MatchState.h"
#include "core/Settings.h"
#include "game/autopilot.h"
#include "game/setup.h"
#include "platform/audio/audio.h"
#include "platform/reflect/dump.h"
#include "platform/services/browser.h"
#include "platform/services/share.h"
#include "platform/services/signals.h"
#include "platform/content/loader.h"
#include "platform/content/make_ahead.h"
#include "platform/debug/debug_draw.h"
#include "platform/input/script.h"
#include "platform/loop/world.h"
#include "platform/render/render_frame.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_render.h"
#include "platform/render/window.h"
#include "desktop_window.h"
#include "replay_session.h"
#include "report.h"
#include "web_page.h"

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

/// Kills so far and the target, read off the gun station as the HUD shows them.
std::string kills(World& w) {
    std::string out;
    w.walk_scene([&](SceneObject& o) {
        if (!out.empty() || !o.active_in_hierarchy()) return;
        if (Component* gm = o.get_component_by_name("GameManager")) {
            nlohmann::json f;
            dump_fields(*gm, f);
            if (f.contains("kilenemy") && f.contains("totalkilenemy"))
                out = std::to_string(f["kilenemy"].get<int>()) + "/" +
                      std::to_string(f["totalkilenemy"].get<int>());
        }
    });
    return out.empty() ? "-" : out;
}

std::string progress_line(World& w) {
    const MatchState& m = match(w);
    char buf[160];
    std::snprintf(buf, sizeof buf, "[%5.0fs] scene %d  level %d  health %6.1f  kills %s%s%s",
                  w.real_time(), w.scene_index(), m.Levelselected,
                  double(m.MAX_HEALTH), kills(w).c_str(),
                  m.gamewin ? "  WON" : "",
                  m.gameOver ? "  GAME OVER" : "");
    return buf;
}

std::string result_line(World& w) {
    const MatchState& m = match(w);
    const char* what = m.gameOver ? "lost"
                       : m.gamewin ? "won"
                                                   : "not finished";
    char buf[160];
    std::snprintf(buf, sizeof buf, "Result: level %d %s after %.1f s of play (kills %s, best score %d)",
                  m.Levelselected, what, w.time_precise(), kills(w).c_str(),
                  w.prefs().get_int("bestScore"));
    return buf;
}


/// The renderer's level of detail, from the "settings.quality" preference: "low",
/// "medium" or "high" (the default).
RenderQuality quality_setting(World& w) {
    return render_quality_from_name(quality_name(settings(w).quality));
}

int fail(const std::string& msg) {
    std::fprintf(stderr, "doorgunner: %s\n", msg.c_str());
    return 2;
}

/// False with "cannot write the <what> <file>: ..." when `file` is a folder or lies in a
/// folder that is not there.
bool writable_place(const std::string& file, const char* what, std::string& error) {
    if (file.empty()) return true;
    std::error_code ec;
    const std::string head = std::string("cannot write the ") + what + " " + file + ": ";
    if (fs::is_directory(file, ec)) {
        error = head + "it is a folder";
        return false;
    }
    fs::path dir = fs::path(file).parent_path();
    if (dir.empty() || fs::is_directory(dir, ec)) return true;
    error = head + "folder " + dir.string() + " does not exist";
    return false;
}

/// Refuses, before anything runs, what would only fail at the end: a preference folder that
/// is a file, a screenshot or report that is a folder or lies in one that does not exist.
bool check_paths(const std::string& prefs_dir, const Options& o, std::string& error) {
    std::error_code ec;
    if (fs::exists(prefs_dir, ec) && !fs::is_directory(prefs_dir, ec)) {
        error = "preference folder " + prefs_dir + " is not a folder";
        return false;
    }
    return writable_place(o.screenshot, "screenshot", error) &&
           writable_place(o.report, "report", error);
}

}  // namespace

RunLeftovers::RunLeftovers() = default;
RunLeftovers::~RunLeftovers() = default;

int run_game(const Options& options, World& w, RunLeftovers* leftovers) {
    catch_quit_signals();
    std::string error;
    Options o = options;
    ReplaySession replay;
    if (!replay.prepare(o, error)) return fail(error);
    std::vector<ScriptEvent> events;
    if (!o.script.empty()) {
        std::string text;
        if (!read_text_file(o.script, text, error)) return fail(error);
        if (!parse_script(text, o.script, events, error)) return fail(error);
    }

    WorldOptions wo;
    wo.content_dir = o.content_dir.empty() ? default_content_dir() : o.content_dir;
    const std::string prefs_dir = o.prefs_dir.empty() ? default_prefs_dir() : o.prefs_dir;
    if (!check_paths(prefs_dir, o, error)) return fail(error);
    wo.prefs_path = prefs_dir + "/prefs.json";
    wo.seed = o.seed_given ? o.seed
                           : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    wo.platform = o.platform;
    wo.screen_width = o.width;
    wo.screen_height = o.height;
    wo.headless = o.headless;
#ifdef DG_VOICE_DIR
    wo.voice_dir = DG_VOICE_DIR;
#endif
    // The generated pictures and sounds are made on worker threads while the content loads
    // and the window opens.
    wo.make_ahead_threads = MakeAhead::suggested_threads();

    w.log().set_echo(o.verbose);
    w.profiler().set_enabled(o.profile);
    // The World is set up before the window opens; the scene, whose behaviours read the
    // screen size when they wake, loads once the window's size is known.
    if (!setup_world(w, wo, error)) return fail(error);

    nlohmann::json snapshots = nlohmann::json::array();
    // Progress, then the report: a failure of one is said and does not skip the other.
    auto save_and_report = [&](std::string& err) {
        if (!w.prefs().flush() || w.prefs().unsaved())
            std::fprintf(stderr, "doorgunner: progress could not be saved: %s\n",
                         w.prefs().unsaved_reason().c_str());
        return o.report.empty() || write_json_file(o.report, build_report(w, snapshots), err);
    };
    // From here on a lost X server still saves and reports (set before the window opens: the
    // server may go while the window is being made); the hook goes with this scope.
    struct LostHook {
        ~LostHook() { Window::on_display_lost(nullptr); }
    } lost_hook;
    if (!o.headless) {
        Window::on_display_lost([&] {
            std::string err;
            bool reported = save_and_report(err);
            std::fprintf(stderr, "doorgunner: the connection to the display was lost; %s\n",
                         reported ? "progress saved and the report written"
                                  : ("progress saved; " + err).c_str());
        });
    }

    std::unique_ptr<Window> window;
    // On every way out from here the window goes to the caller when it takes it.
    struct HandOver {
        std::unique_ptr<Window>& window;
        RunLeftovers* to;
        ~HandOver() {
            if (to) to->window = std::move(window);
        }
    } hand_over{window, leftovers};
    if (!o.headless) {
        WindowConfig wc;
        wc.width = o.width;
        wc.height = o.height;
        wc.fullscreen = o.fullscreen;
        // The window opens as the player left it, unless the command line says otherwise.
        if (!o.size_given && !o.fullscreen)
            remembered_window(wo.prefs_path, wc.width, wc.height, wc.fullscreen);
        wc.mobile = o.platform == Platform::Mobile;
        // The GL context and renderer are made on the window's render thread while the
        // scene loads below; their errors are told once the scene is loaded.
        window = Window::open(wc, error);
        if (!window) return fail(error);
        w.set_screen_size(window->width(), window->height());
    }
    catch_quit_signals();  // again: the window and audio libraries install handlers of their own
    if (window) {
        // A player at a desk gets the real browser and clipboard; headless runs record them.
        use_system_browser(w);
        use_clipboard_share(w);
    }
    // Captured aim is the desktop window's; scripted input and the autopilot aim by the
    // drag-area rule, as headless runs and the phone do.
    bool scripted_input = false;
    for (const auto& e : events) scripted_input |= e.is_input();
    PointerCapture capture(window && w.platform() != Platform::Mobile && !scripted_input &&
                           !o.autopilot && !replay.playing());
    // A replay's input state, capture included, is the recorded one.
    if (replay.playing()) replay.prime(w);
    else w.input().set_pointer_capture_on(capture.enabled(w));
    if (o.level > 0) match(w).Levelselected = o.level;
    if (o.debug_draw) use_debug_draw(w).set_enabled(true);
    const bool scene_loaded = replay.resumes() || w.load_scene_now(o.scene, error);
    if (std::string gl_error; window && !window->ready(gl_error)) return fail(gl_error);
    if (window) window->set_render_timing(o.profile);
    if (!scene_loaded) return fail(error);
    if (o.prefs_dir.empty()) o.prefs_dir = fs::path(wo.prefs_path).parent_path().string();
    if (!replay.start(w, o, wo.seed, window != nullptr, error)) {
        if (!replay.playing()) return fail(error);
        std::fprintf(stderr, "doorgunner: %s\n", error.c_str());
        return 1;
    }
#ifdef __EMSCRIPTEN__
    // No F9 and no data folder to look in: a button saves and the page downloads.
    replay.offer_save_button("/tmp/doorgunner.replay", download_file);
#endif

    bool wants_pictures = !o.screenshot.empty();
    for (const auto& e : events) wants_pictures |= e.kind == ScriptEvent::Kind::Screenshot;
    std::unique_ptr<OffscreenContext> offscreen;
    RenderBackend* gpu = window ? &window->renderer() : nullptr;
    std::string no_pictures;  // why screenshots cannot be made
    if (!gpu && wants_pictures) {
        offscreen = OffscreenContext::create(no_pictures);
        if (offscreen) gpu = &offscreen->renderer();
        else w.log("screenshots are not available: " + no_pictures);
    }
    RenderFrame frame;
    auto build = [&] {
        DG_PROFILE_ZONE(w.profiler(), "draw");
        const RenderQuality quality = quality_setting(w);  // read every frame: the settings may change it
        gpu->set_quality(quality);
        build_render_frame(w, frame, quality);
        if (window) replay.draw_notice(frame, window->width(), window->height());
    };
    auto draw = [&] {
        if (!gpu) return;
        build();
        gpu->draw(frame);
    };
    auto shoot = [&](const std::string& path, std::string& err) {
        if (!gpu) {
            err = "cannot take the screenshot " + path + ": " + no_pictures;
            return false;
        }
        // Headless frames are drawn only when a picture is asked for; the window's last
        // frame has gone to the screen, so it is drawn again to be read back.
        draw();
        return save_screenshot(*gpu, path, err);
    };

    ScriptPlayer script(std::move(events));
    Autopilot autopilot;
    double next_progress = 1.0;
    double result_seen = -1;
    PageHooks page([&] { return build_report(w, snapshots); },
                   [&](const std::string& label) { return take_snapshot(w, label); },
                   [&] {
                       const std::string path = w.prefs().path();  // a copy: open() resets it
                       if (!w.prefs().open(path)) w.log(w.prefs().notice());
                   });
    FrameLimiter limiter(window && !window->vsync() ? o.fps_cap : 0);
    auto last = std::chrono::steady_clock::now();
    auto replay_due = last;  // a replay in the window keeps the recorded pace
    InputState ignored;      // the window's own input while a replay plays
    std::string desync;
    bool quit = false;
    while (!quit) {
        if (o.seconds >= 0 && w.real_time() + 1e-9 >= o.seconds) break;
        if (caught_quit_signal()) break;
        float dt = 1.0f / 60.0f;
        w.begin_input_frame();
        if (window) {
            WindowEvents ev;
            window->input_backend().config().stick_dead_zone = float(settings(w).deadZone) / 100.0f;
            window->poll_events(replay.playing() ? ignored : w.input(), ev);
            if (ev.quit_requested) break;
            // Behaviours laid out every frame follow a resize; rules fixed when a behaviour
            // was made (the drag area, the HUD's layout base) keep their construction size.
            if (ev.resized && !replay.playing()) w.set_screen_size(ev.width, ev.height);
            capture.update(w, *window, ev.focus_lost);
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (ev.focus_lost || ev.focus_gained) {
                // In the background the game stands still and falls silent, as a phone app does.
                if (auto* audio = w.system<AudioSystem>()) audio->set_suspended(!window->has_focus());
                replay.focus_changed(window->has_focus());
            }
            if (!window->has_focus()) {
                replay.idle_frame();
                limiter.wait();
                continue;
            }
        }
        const ReplayFrame* played = nullptr;
        if (replay.playing()) {
            played = replay.next_frame(w);
            if (!played) break;
            if (!played->stepped) continue;  // the recorded window was in the background
            dt = played->dt;
        }
        keep_ride_alongs(w, o.fps || settings(w).showFps);
        auto cmds = script.apply(w.real_time(), w.input(), w.screen_height(), w.platform());
        if (o.autopilot) autopilot.feed(w, w.input());
        replay.before_step(w);
        w.step(dt);
        if (!replay.after_step(w, dt, played, desync)) break;
        if (o.autopilot && w.real_time() + 1e-9 >= next_progress) {
            next_progress += 1.0;
            std::printf("%s\n", progress_line(w).c_str());
            std::fflush(stdout);
        }
        if (!w.fatal_error().empty()) break;
        // F3 (in the window, or pressed by a script) turns debug drawing on and off; it shows
        // from the next frame.
        if (w.input().key_down("f3")) use_debug_draw(w).toggle();
        if (window) {
            if (!replay.playing() && w.input().key_down("f9")) replay.save_recent(w);
            replay.update_save_button(w);
            build();
            {
                // The render thread draws and swaps this frame while the next one is made:
                // this zone is the wait for the frame before it (llvmpipe's raster share
                // beyond the game's own frame).
                DG_PROFILE_ZONE(w.profiler(), "present");
                window->show(frame);
            }
            if (w.profiler().enabled()) {
                // the render thread's own frame, step by step (the frames it finished meanwhile)
                const RenderTimes t = window->take_render_times();
                if (t.frames > 0) {
                    w.profiler().add("render gl calls", t.gl_calls_ms);
                    w.profiler().add("render raster", t.raster_ms);
                    w.profiler().add("render swap", t.swap_ms);
                }
            }
            if (replay.playing()) {
                replay_due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(dt));
                std::this_thread::sleep_until(replay_due);
            } else {
                DG_PROFILE_ZONE(w.profiler(), "frame cap wait");
                limiter.wait();
            }
        }
        for (auto& c : cmds) {
            if (c.kind == ScriptEvent::Kind::Dump) snapshots.push_back(take_snapshot(w, c.text));
            else if (c.kind == ScriptEvent::Kind::Quit) quit = true;
            else if (c.kind == ScriptEvent::Kind::Screenshot) {
                std::string err;
                if (!shoot(c.text, err)) w.log(err);
            }
        }
        if (w.quit_requested() || caught_quit_signal()) quit = true;
        // The unscripted autopilot demo ends a moment after the level's result froze time.
        if (o.autopilot && o.script.empty() && w.time_scale() == 0 &&
            (match(w).gamewin || match(w).gameOver)) {
            if (result_seen < 0) result_seen = w.real_time();
            if (w.real_time() - result_seen >= 1.0) quit = true;
        }
    }
    std::string screenshot_error;
    if (!o.screenshot.empty()) shoot(o.screenshot, screenshot_error);
    if (std::string note = replay.finish(); !note.empty())
        std::fprintf(stderr, "doorgunner: %s\n", note.c_str());

    if (window) remember_window(w.prefs(), *window);
    Window::on_display_lost(nullptr);  // the ordinary end from here
    std::string report_error;
    if (!save_and_report(report_error)) return fail(report_error);
    if (!w.fatal_error().empty()) return fail(w.fatal_error());
    if (int sig = caught_quit_signal()) {
        std::fprintf(stderr, "doorgunner: stopped by %s after saving and writing the report\n",
                     quit_signal_name(sig));
        return 128 + sig;
    }
    if (!screenshot_error.empty()) return fail(screenshot_error);
    if (!desync.empty()) {
        std::fprintf(stderr, "doorgunner: %s\n", desync.c_str());
        return 1;
    }
    if (o.autopilot) std::printf("%s\n", result_line(w).c_str());
    return 0;
}

}  // namespace dg
