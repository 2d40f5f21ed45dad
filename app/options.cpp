/*
 * Turns argv into an Options and holds the help and version texts. parse_options walks the
 * arguments once from left to right: plain flags set a bool, the other options pull in the next
 * argument and check it. The first bad argument ends the parse with one line in error, and what
 * was stored before it stays in the caller's Options. A repeated option overwrites the earlier
 * one. The rule that ties --replay to other options is checked after the loop, so their order does
 * not matter.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dg {

const char* usage_text() {
    return "usage: doorgunner [options]\n"
           "  --headless                     no window, no audio device, fixed 1/60 s frames\n"
           "  --scene N                      start in scene N instead of 0\n"
           "  --level L                      set the chosen level before the first scene\n"
           "  --seconds S                    stop after S seconds of real frame time (at most 1e7)\n"
           "  --platform desktop|editor|mobile\n"
           "  --size WxH                     screen size (default 1280x720)\n"
           "  --fullscreen                   window at the desktop size\n"
           "  --fps-cap N                    frame limiter of the window (default 60)\n"
           "  --prefs-dir DIR                where the preference file lives\n"
           "  --seed N                       seed of the random source (default: clock)\n"
           "  --content DIR                  scenes, templates and asset overrides from DIR\n"
           "  --script FILE                  timed input and commands\n"
           "  --autopilot                    the built-in player aims and fires\n"
           "  --report FILE                  JSON report written at exit\n"
           "  --screenshot FILE              PNG of the last frame\n"
           "  --record FILE                  write a replay of the session\n"
           "  --replay FILE                  play a replay back (with --headless: at full speed)\n"
           "  --fps                          show the frame-rate counter\n"
           "  --verbose                      echo the debug log to stderr\n"
           "  --profile                      milliseconds per frame phase and system in the report\n"
           "  --debug-draw                   colliders and rays drawn over the scene (F3 toggles)\n"
           "  --version                      print the version and exit\n";
}

#ifndef DG_VERSION
// Has to be a string literal, since version_text joins it to its neighbours at compile time.
#define DG_VERSION "unknown"
#endif

const char* version_text() { return "doorgunner " DG_VERSION "\n"; }

namespace {
// Accepts a whole base-10 number from lo to hi and writes out only on success. strtol stops at the
// first character it cannot use, so "12a" leaves *end at 'a' and is refused; leading blanks and a
// sign are allowed, so " +7" gives 7.
bool to_int(const char* s, long lo, long hi, long& out) {
    if (!s || !*s) return false;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}
// Works like to_int but without a range. The test v == v fails only for NaN; "inf" passes here, so
// a caller that needs a finite number has to check the bounds itself.
bool to_double(const char* s, double& out) {
    if (!s || !*s) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (errno || *end || !(v == v)) return false;
    out = v;
    return true;
}
}  // namespace

// --help and --version do not cut the parse short: "--help --bogus" still returns false, and the
// caller sees the error before it looks at o.help.
bool parse_options(int argc, const char* const* argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the option's argument, so that the loop does not read it again as an
        // option. Whatever comes next is taken, so "--report --fps" names a report file "--fps".
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        // A file or folder option given an empty name would quietly act as if it were
        // left out (no report, no script, the shipped content): refused instead.
        auto named = [&](const char* name, const char* what) {
            if (*name) return true;
            error = a + " needs " + what + ", got an empty name";
            return false;
        };
        const char* v = nullptr;
        long n = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--autopilot") o.autopilot = true;
        else if (a == "--fps") o.fps = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--profile") o.profile = true;
        else if (a == "--debug-draw") o.debug_draw = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--scene") {
            if (!value(v)) return false;
            if (!to_int(v, 0, 1000, n)) return error = "--scene needs a scene index, got \"" + std::string(v) + "\"", false;
            o.scene = int(n);
        } else if (a == "--level") {
            if (!value(v)) return false;
            if (!to_int(v, 1, 10, n)) return error = "--level needs a level from 1 to 10, got \"" + std::string(v) + "\"", false;
            o.level = int(n);
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            // Finite and at most kMaxSeconds: "inf" or 1e300 would never end the run.
            if (!to_double(v, o.seconds) || !(o.seconds >= 0 && o.seconds <= kMaxSeconds))
                return error = "--seconds needs a number of seconds from 0 to 1e7, got \"" + std::string(v) + "\"", false;
        } else if (a == "--platform") {
            if (!value(v)) return false;
            if (!parse_platform(v, o.platform)) return error = "--platform must be desktop, editor or mobile, got \"" + std::string(v) + "\"", false;
        } else if (a == "--size") {
            if (!value(v)) return false;
            const char* x = std::strchr(v, 'x');
            long w = 0, h = 0;
            // For "1280x720" the text before the x is copied out and gives 1280, and x + 1 points
            // at "720". A second x, as in "1280x720x2", is left unread by to_int and refused.
            if (!x || !to_int(std::string(v, x).c_str(), 16, 16384, w) || !to_int(x + 1, 16, 16384, h))
                return error = "--size needs WxH in pixels, got \"" + std::string(v) + "\"", false;
            o.width = int(w);
            o.height = int(h);
            o.size_given = true;
        } else if (a == "--fps-cap") {
            if (!value(v)) return false;
            if (!to_int(v, 1, 1000, n)) return error = "--fps-cap needs frames per second, got \"" + std::string(v) + "\"", false;
            o.fps_cap = int(n);
        } else if (a == "--seed") {
            if (!value(v)) return false;
            char* end = nullptr;
            errno = 0;
            unsigned long long s = std::strtoull(v, &end, 10);
            // strtoull accepts a minus and wraps the result, so "-1" would become
            // 18446744073709551615. The empty string needs its own test because nothing is
            // converted, *end is already the terminator, and it would pass as seed 0.
            if (errno || !*v || *end || *v == '-') return error = "--seed needs a whole number, got \"" + std::string(v) + "\"", false;
            o.seed = s;
            // 0 is a valid seed, so this flag, not the value, tells a given seed from a missing
            // one.
            o.seed_given = true;
        } else if (a == "--prefs-dir") {
            if (!value(v) || !named(v, "a folder")) return false;
            o.prefs_dir = v;
        } else if (a == "--content") {
            if (!value(v) || !named(v, "a folder")) return false;
            o.content_dir = v;
        } else if (a == "--script") {
            if (!value(v) || !named(v, "a file")) return false;
            o.script = v;
        } else if (a == "--report") {
            if (!value(v) || !named(v, "a file")) return false;
            o.report = v;
        } else if (a == "--screenshot") {
            if (!value(v) || !named(v, "a file")) return false;
            o.screenshot = v;
        } else if (a == "--record") {
            if (!value(v) || !named(v, "a file")) return false;
            o.record = v;
        } else if (a == "--replay") {
            if (!value(v) || !named(v, "a file")) return false;
            o.replay = v;
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return false;
        }
    }
    // An empty string means "not given" here, which holds because named refuses empty names in the
    // loop.
    if (!o.replay.empty() && (!o.script.empty() || o.autopilot || !o.record.empty()))
        return error = "--replay plays recorded input: it cannot be combined with --script, "
                       "--autopilot or --record",
               false;
    return true;
}

}  // namespace dg
