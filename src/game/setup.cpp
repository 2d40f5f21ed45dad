/*
 * Prepares a world for play. setup_world runs register_everything, which applies the options and
 * registers resources, systems and component types, then installs the content, checks the level
 * table, adds the music director and opens the preferences. keep_ride_alongs is a separate step
 * that looks up component types by name in the registry, so it finds only what has been registered
 * by then.
 */
#include "game/setup.h"

#include <cmath>

#include "camera/register_camera.h"
#include "core/MatchState.h"
#include "core/Settings.h"
#include "enemies/register_enemies.h"
#include "frontend/register_frontend.h"
#include "gunner/register_gunner.h"
#include "core/levels.h"
#include "level/register_level.h"
#include "game/ControlsText.h"
#include "game/DesktopControls.h"
#include "game/RadioCaptions.h"
#include "game/TurnPhoneNotice.h"
#include "game/Music.h"
#include "game/generated_music.h"
#include "game/generated_sounds.h"
#include "game/camp_textures.h"
#include "gunner/FPS.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/audio/audio_scene.h"
#include "platform/content/loader.h"
#include "platform/gui/gui_system.h"
#include "platform/loop/world.h"
#include "platform/physics/physics.h"
#include "platform/services/adverts.h"
#include "platform/render/scene_render.h"
#include "props/register_props.h"

namespace dg {

void register_everything(World& w, const WorldOptions& o) {
    w.set_screen_size(o.screen_width, o.screen_height);
    w.set_platform(o.platform);
    w.random().seed(o.seed);
    w.resources().set_content_dir(o.content_dir);
    // The sink captures the world by reference, so it must not be called once the world is gone.
    w.resources().set_notice_sink([&w](const std::string& line) { w.log(line); });
    install_match_state(w);
    settings(w);  // the settings in force are part of every report
    register_level_table(w.resources());
    register_physics(w);
    register_anim(w);
    register_audio_scene(w, !o.headless);
    register_generated_sounds(w.resources(), o.voice_dir);
    register_generated_music(w.resources());
    register_camp_textures(w.resources());
    // Looked up only after register_audio_scene has run; a world with no audio system skips the
    // listener hook.
    if (auto* audio = w.system<AudioSystem>()) {
        // One-shots at a point are heard from the gun camera.
        audio->listener_locator = [](World& world) -> std::optional<Vec3> {
            if (Camera* c = main_camera(world)) return c->transform().position();
            return std::nullopt;
        };
    }
    register_gui(w);
    register_adverts(w);
    register_render_components(w);
    register_props(w.registry());
    register_gunner(w);
    register_camera(w);
    register_enemies(w);
    register_level(w);
    register_frontend(w);
    w.registry().add<DesktopControls>();
    w.registry().add<RadioCaptions>();
    w.registry().add<ControlsText>();
    w.registry().add<TurnPhoneNotice>();
}

// Returns false as soon as content or the level table fails, with the world left partly set up and
// the preferences unopened.
bool setup_world(World& w, const WorldOptions& o, std::string& error) {
    register_everything(w, o);
    w.resources().make_ahead(o.make_ahead_threads);
    if (!install_content(w, o.content_dir, error)) return false;
    if (!check_level_table(w, error)) return false;
    add_music_director(w);
    if (o.prefs_path.empty()) {
        w.prefs().open_in_memory();
    } else if (!w.prefs().open(o.prefs_path)) {
        // Preferences that fail to open do not stop setup: the notice is logged, then cleared, and
        // the result is still true.
        w.log(w.prefs().notice());
        w.prefs().clear_notice();
    }
    return true;
}

// Returns the component only when this call made it; nullptr means the name is already taken or
// the type is not registered. The type is looked up before the object is created, so an unknown
// type leaves no empty object behind.
Component* ride_along(World& w, const char* name, const char* type) {
    if (w.find(name)) return nullptr;
    const auto* e = w.registry().find(type);
    return e ? w.create_object(name)->attach(e->make()) : nullptr;
}

// Repeated calls add no duplicates, because ride_along skips names already in the world.
void keep_ride_alongs(World& w, bool fps_counter) {
    ride_along(w, "Radio Captions", "RadioCaptions");
    ride_along(w, "Combat Feedback", "CombatFeedback");
    ride_along(w, "Results Panel", "ResultsPanel");
    ride_along(w, "Settings Panel", "SettingsPanel");
    ride_along(w, "Menu Progress", "MenuProgress");
    ride_along(w, "First Hints", "FirstHints");
    // The rectangle is set only on a newly made counter, as an existing one gives nullptr. At a
    // width of 1280 its left edge is floor(851.2) = 851.
    if (fps_counter) {
        // At the top, right of the middle: clear of the menu's title on the left, the kill
        // counter in the middle and the header plate on the right.
        if (auto* fps = dynamic_cast<FPS*>(ride_along(w, "FPS Counter", "FPS")))
            fps->startRect = Rect{std::floor(0.665f * float(w.screen_width())), 10, 75, 50};
    } else if (ObjectRef counter = w.find("FPS Counter")) {
        w.destroy(counter);
    }
    if (w.platform() == Platform::Mobile) ride_along(w, "Turn Phone Notice", "TurnPhoneNotice");
}

}  // namespace dg
