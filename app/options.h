// The command line of doorgunner.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/input.h"

namespace dg {

/// Longest run --seconds accepts (about 116 days).
inline constexpr double kMaxSeconds = 1e7;

struct Options {
    bool headless = false;
    int scene = 0;
    int level = -1;           ///< -1: leave the chosen level as it is
    double seconds = -1;      ///< stop after this much real frame time; < 0 runs on
    Platform platform = Platform::Desktop;
    int width = 1280;
    int height = 720;
    bool size_given = false;  ///< --size was given (else the window opens as it was left)
    bool fullscreen = false;
    int fps_cap = 60;
    std::string prefs_dir;    ///< empty: $XDG_DATA_HOME/doorgunner or ~/.local/share/doorgunner
    uint64_t seed = 0;
    bool seed_given = false;
    std::string content_dir;  ///< empty: the content folder next to the program's sources
    std::string script;
    bool autopilot = false;
    std::string report;
    std::string screenshot;
    std::string record;       ///< replay file written as the session runs
    std::string replay;       ///< replay file played instead of live input
    bool fps = false;         ///< show the frame-rate counter
    bool verbose = false;     ///< echo log lines to stderr
    bool profile = false;     ///< milliseconds per frame phase and system in the report
    bool debug_draw = false;  ///< colliders and rays drawn over the scene from the start
    bool help = false;
    bool version = false;     ///< print the version and stop
};

/// Parses argv; false with a one-line error on an unknown flag or a bad value.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);
const char* usage_text();
/// "doorgunner <version>" and a line break.
const char* version_text();

}  // namespace dg
