/*
 * Keeps a World's combat log inside a system, made on the first request, so the log lives as long
 * as the World and hears of scene unloads and reports.
 */
#include "core/CombatLog.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/loop/world.h"

namespace dg {

namespace {

class CombatLogSystem final : public System {
public:
    const char* name() const override { return "combat log"; }
    void scene_unloaded(World&) override { log.begin_level(-1); }
    void report(World&, nlohmann::json& r) override {
        // A result of the current level goes before the kept one; with neither, the report gets no
        // "results" entry.
        const std::optional<LevelResult>& shown = log.result ? log.result : log.last_result;
        if (!shown) return;
        const LevelResult& x = *shown;
        r["results"] = {{"level", x.level},       {"outcome", x.won ? "won" : "lost"},
                        {"kills", x.kills},       {"shots", x.shots},
                        {"hits", x.hits},         {"accuracy", x.accuracy},
                        {"seconds", x.seconds},   {"health", x.health},
                        {"stars", x.stars},       {"par", x.par}};
    }
    CombatLog log;
};

}  // namespace

void CombatLog::note_shot(double clock, bool on_enemy, bool on_heli) {
    ++shots;
    if (on_enemy) {
        ++hits;
        last_hit = clock;
        ++hit_serial;
    }
    // Any other shot ends the streak: two troopers, a miss, then a trooper leave heli_streak at 1
    // and best_heli_streak at 2.
    heli_streak = on_heli ? heli_streak + 1 : 0;
    if (heli_streak > best_heli_streak) best_heli_streak = heli_streak;
}

CombatLog& combat_log(World& w) {
    auto* s = w.system<CombatLogSystem>();
    if (!s) s = w.add_system(std::make_unique<CombatLogSystem>());
    return s->log;
}

}  // namespace dg
