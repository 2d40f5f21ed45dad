// One frame of a camp full of soldiers: N walking towards a far goal and N in the attack
// stance, each of those casting its damage ray at the player's station every frame (and
// making a muzzle flash each time its fire clip starts anew). The counter per_soldier
// is the whole frame's cost (physics step, updates, animation, end-of-frame removals)
// divided by the 2N soldiers; it should stay flat as N grows and below 2 us at N = 1,000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/MatchState.h"
#include "game/setup.h"
#include "platform/content/loader.h"
#include "platform/loop/world.h"

using namespace dg;
using nlohmann::json;

namespace {

json vec(float x, float y, float z) { return json::array({x, y, z}); }

json soldier_anim() {
    json clips = json::array();
    auto clip = [&](const char* n, float len, const char* wrap) {
        clips.push_back(json{{"name", n}, {"length", len}, {"wrapMode", wrap}});
    };
    clip("Walk", 1, "Loop");
    clip("Fire", 0.5f, "Once");
    clip("Idle", 1, "Loop");
    for (const char* d : {"Daying_on_belt", "Daying_squat", "MRG_Daying_squat", "Daying_on_back"})
        clip(d, 2, "Once");
    return json{{"type", "Animation"}, {"playAutomatically", false}, {"clips", clips}};
}

/// Soldiers on a grid 2 units apart around the origin; the player's station hangs high
/// above the middle so every attacker's ray rises clear of its neighbours and meets it.
std::string camp(int n) {
    json objs = json::array();
    objs.push_back(json{
        {"name", "Player"},
        {"tag", "Player"},
        {"position", vec(0, 200, 0)},
        {"components", json::array({json{{"type", "BoxCollider"}, {"size", vec(40, 4, 40)}}})}});
    objs.push_back(json{{"name", "Capsule"}, {"position", vec(0, 200, 0)}});
    objs.push_back(json{{"name", "FarGoal"}, {"position", vec(0, 0, 1e5f)}});
    int side = int(std::ceil(std::sqrt(2.0 * n)));
    for (int i = 0; i < 2 * n; ++i) {
        bool attacker = i % 2 == 0;
        std::string name = "S" + std::to_string(i);
        float x = float(i % side - side / 2) * 2, z = float(i / side - side / 2) * 2;
        json ai = {{"type", "SoldierAI"},
                   {"attackDist", attacker ? 1e6f : 0.1f},
                   {"player", {{"ref", "FarGoal"}}},
                   {"model", {{"ref", name}}},
                   {"moveAnim", "Walk"},
                   {"attackAnim", "Fire"},
                   {"idleAnim", "Idle"},
                   {"flame", {{"template", "Flash"}}},
                   {"posGo", {{"ref", name + "/Muzzle"}}}};
        objs.push_back(
            json{{"name", name},
                 {"tag", "Enemy1"},
                 {"position", vec(x, 0, z)},
                 {"components",
                  json::array({json{{"type", "Rigidbody"}, {"useGravity", false}},
                               json{{"type", "CapsuleCollider"}, {"radius", 0.3}, {"height", 1.8}},
                               soldier_anim(), ai})},
                 {"children",
                  json::array({json{{"name", "Muzzle"}, {"position", vec(0, 0.4f, 0.6f)}}})}});
    }
    return json{{"objects", objs}}.dump();
}

/// The camp of N, loaded once and kept for every run of that N: loading 20,000 soldiers
/// takes far longer than the frames measured, and the frames after the first ten are
/// alike (the walkers walk on, the attackers keep firing).
World* camp_world(int n, std::string& err) {
    static std::map<int, std::unique_ptr<World>> worlds;
    if (auto it = worlds.find(n); it != worlds.end()) return it->second.get();
    auto w = std::make_unique<World>();
    WorldOptions o;
    register_everything(*w, o);
    if (!load_template_text(*w, R"({"name": "Flash"})", "bench", err) ||
        !load_scene_text(*w, camp(n), "bench camp", err))
        return nullptr;
    for (int i = 0; i < 10; ++i) w->step(1.0f / 60);  // starts, stances taken
    return worlds.emplace(n, std::move(w)).first->second.get();
}

void BM_SoldiersFrame(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string err;
    World* w = camp_world(n, err);
    if (!w) {
        state.SkipWithError(err.c_str());
        return;
    }
    for (auto _ : state) {
        match(*w).MAX_HEALTH = 1e9f;  // the player never dies here
        w->step(1.0f / 60);
    }
    // Seconds per soldier per frame (printed with an SI prefix: "2u" is 2 microseconds).
    state.counters["per_soldier"] = benchmark::Counter(
        2.0 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoldiersFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
