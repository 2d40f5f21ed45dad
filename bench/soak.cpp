// Soak run: the autopilot plays levels 1-4 in a loop, headless, for hours of game time, and
// checks that nothing grows from one round to the next: live objects, pending calls and
// routines one second into each level, compared from the second round on.
//
//   build/bench_soak [--game-hours H] [--level-minutes M]
// Prints one line per level played and a verdict; exit status 1 when something grew.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/MatchState.h"
#include "game/autopilot.h"
#include "game/setup.h"
#include "platform/loop/world.h"

using namespace dg;

namespace {
struct Counts {
    size_t objects, invokes, routines;
    bool operator==(const Counts&) const = default;
};
Counts counts(World& w) { return {w.object_count(), w.pending_invoke_count(), w.routine_count()}; }
}  // namespace

int main(int argc, char** argv) {
    double hours = 2, level_minutes = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--game-hours")) hours = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--level-minutes")) level_minutes = std::atof(argv[i + 1]);
    }
    World w;
    WorldOptions o;
    o.content_dir = DG_SOAK_CONTENT_DIR;
    o.seed = 2024;
    std::string err;
    if (!setup_world(w, o, err)) {
        std::fprintf(stderr, "soak: %s\n", err.c_str());
        return 2;
    }
    Autopilot pilot;
    std::map<int, Counts> first_seen;
    bool grew = false;
    int played = 0, won = 0;
    double played_clock = 0;
    for (int level = 1; played_clock < hours * 3600; level = level % 4 + 1) {
        match(w).Levelselected = level;
        if (!w.load_scene_now(2, err)) {
            std::fprintf(stderr, "soak: %s\n", err.c_str());
            return 2;
        }
        double start = w.time_precise();
        Counts at_load{};
        int frames = 0;
        while (w.time_precise() - start < level_minutes * 60) {
            w.begin_input_frame();
            pilot.feed(w, w.input());
            w.step(1.0f / 60);
            if (++frames == 60) at_load = counts(w);
            if (w.time_scale() == 0 && (match(w).gamewin || match(w).gameOver)) break;
            if (frames > 60 * 60 * 30) break;  // frozen without a result: give up on this round
        }
        played_clock += w.time_precise() - start;
        ++played;
        won += match(w).gamewin ? 1 : 0;
        // The first round differs by design (a level can leave shared state behind for the
        // next, such as a helicopter drop request still pending): compare from round two.
        bool first_round = played <= 4;
        auto it = first_seen.find(level);
        if (first_round) {
        } else if (it == first_seen.end()) {
            first_seen[level] = at_load;
        } else if (!(it->second == at_load)) {
            grew = true;
        }
        std::printf("level %d: %s after %.0f s; after 1 s: %zu objects, %zu calls, %zu routines\n",
                    level, match(w).gamewin ? "won" : match(w).gameOver ? "lost" : "unfinished",
                    w.time_precise() - start, at_load.objects, at_load.invokes, at_load.routines);
        std::fflush(stdout);
    }
    std::printf("soak: %d levels played (%d won) in %.0f s of game time; %s\n", played, won,
                played_clock, grew ? "COUNTS GREW between rounds" : "no growth between rounds");
    return grew ? 1 : 0;
}
