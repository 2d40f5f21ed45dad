// What happened in the level being played, for the HUD's combat feedback and the results:
// shots fired, shots that resolved on an enemy, reloads, where damage and rockets came from,
// and, once the level ends, its result. One per World (`combat_log(world)`); a level's start
// (the gun station starting) clears it.
//
// Writers: the gun station (shots, hits, reloads, level start), the soldiers (damage and
// rocket launches, with the position they came from), the level controller (the win flag
// seen, the result). Readers poll it; nothing is pushed.
//
// Leaving the scene ends the log's level. The report carries the result of the last level
// that ended under "results":
//   {"level", "outcome": "won"|"lost", "kills", "shots", "hits", "accuracy" (percent),
//    "seconds", "health" (percent left), "stars" (0 when lost), "par"}
#pragma once

#include <optional>

#include "platform/math/math.h"

namespace dg {

class World;

struct LevelResult {
    int level = 0;
    bool won = false;
    int kills = 0;
    int shots = 0;
    int hits = 0;
    int accuracy = 0;     ///< percent of shots fired that resolved on an enemy
    double seconds = 0;   ///< game time from the level's start to the win flag or the loss
    int health = 0;       ///< percent of full health left (0 when lost)
    int stars = 0;        ///< 1..3 for a win, 0 for a loss
    double par = 0;       ///< the level's par time in seconds
};

struct CombatLog {
    double level_start = -1;  ///< game clock when the level started; < 0: no level
    int shots = 0;            ///< shots fired
    int hits = 0;             ///< fired shots whose aim ray met an enemy
    int heli_streak = 0;      ///< fired shots in a row that met a helicopter trooper
    int best_heli_streak = 0;
    double last_hit = -1;     ///< game clock of the last hit (hit marker, sound)
    int hit_serial = 0;       ///< grows with every hit, so a reader sees each one once
    double reload_start = -1;  ///< game clock of the last reload
    double last_damage = -1;   ///< game clock of the last damage taken
    Vec3 damage_from;          ///< where that damage came from
    double last_rocket = -1;   ///< game clock of the last rocket launched at the player
    Vec3 rocket_from;
    int rocket_serial = 0;
    double win_seen = -1;  ///< game clock when the win flag was first seen
    float health_at_win = 0;
    std::optional<LevelResult> result;  ///< set once the level has ended
    /// The result of the last level that ended, kept across scene loads for the report.
    std::optional<LevelResult> last_result;

    /// A new level: everything above back to its start.
    void begin_level(double clock) {
        std::optional<LevelResult> kept = result ? result : last_result;
        *this = CombatLog{};
        last_result = kept;
        level_start = clock;
    }
    /// One shot fired; `on_enemy` when its aim ray met an enemy, `on_heli` a trooper.
    void note_shot(double clock, bool on_enemy, bool on_heli);
    void note_damage(double clock, Vec3 from) {
        last_damage = clock;
        damage_from = from;
    }
    void note_rocket(double clock, Vec3 from) {
        last_rocket = clock;
        rocket_from = from;
        ++rocket_serial;
    }
};

/// The World's combat log (made on first use; listed in the report).
CombatLog& combat_log(World& w);

}  // namespace dg
