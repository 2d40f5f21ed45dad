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

}  // namespace dg
