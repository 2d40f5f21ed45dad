// Builds a ready World: every component type registered by its content name, the shared
// match state listed for the report, generated resources, the content folder installed,
// the preference store opened, and the engine systems added (with the game's music).
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/input.h"

namespace dg {

class World;

struct WorldOptions {
    std::string content_dir = "content";  ///< scenes, templates and asset overrides
    std::string prefs_path;               ///< empty: preferences kept in memory only
    uint64_t seed = 1;                    ///< random source
    Platform platform = Platform::Desktop;
    int screen_width = 1280;
    int screen_height = 720;
    bool headless = true;                 ///< no window, no audio device
    /// Where spoken radio calls (<name>.wav) may lie; empty or missing: synthesised ones.
    std::string voice_dir;
    /// Worker threads that make the generated pictures and sounds ahead of their first use
    /// (Resources::make_ahead), beside the content's loading; 0: each is made when first
    /// asked for.
    int make_ahead_threads = 0;
};

/// False with a one-line error when the content folder is unusable.
bool setup_world(World& w, const WorldOptions& o, std::string& error);

/// Registrations only (types, statics, resources, systems), without content or prefs;
/// tests that build scenes from strings use this.
void register_everything(World& w, const WorldOptions& o);

class Component;

/// Makes sure the scene has an object `name` carrying a component of content type `type`;
/// returns the component when it was added just now.
Component* ride_along(World& w, const char* name, const char* type);

/// The behaviours that ride along into every scene, made where the scene lacks them: the
/// radio-call captions, the HUD's combat feedback (idle without a gun station), the results
/// panel, the settings panel, the menu's progress page, the first hints, the frame-rate
/// readout while `fps_counter` (removed again without it) and, on the phone, the notice to
/// turn it. The runner calls it before every frame's step, and so does the benchmark of
/// the real frame.
void keep_ride_alongs(World& w, bool fps_counter);

}  // namespace dg
