/*
 * Turns the combat log, the gun station's points and the match state into one result, then folds
 * it into the preference store. finish_level runs in a fixed order: result, bests, lifetime sums,
 * achievements, flush. Achievements read back what the earlier steps stored.
 */
#include "level/LevelResults.h"

#include <algorithm>
#include <cmath>

#include "core/MatchState.h"
#include "core/PrefKeys.h"
#include "core/levels.h"
#include "gunner/GameManager.h"
#include "platform/loop/world.h"

namespace dg {

double level_par(World& w, int level) {
    return double(level_facts(w, level).intro) + 30 + 10.0 * level;
}

int stars_for(int health_percent, double seconds, double par) {
    const bool in_par = seconds <= par;
    // Both bounds are exclusive for health and inclusive for time: exactly 60 % within par gives 2
    // stars, and 30 % after par gives 1.
    if (health_percent > 60 && in_par) return 3;
    if (health_percent > 30 || in_par) return 2;
    return 1;
}

std::string progress_key(int level, const char* what) {
    return "progress.level" + std::to_string(level) + "." + what;
}

namespace {

void add(Prefs& p, const char* key, int amount) { p.set_int(key, p.get_int(key, 0) + amount); }

void earn(World& w, const Achievement& a) {
    Prefs& p = w.prefs();
    if (p.get_int(a.key, 0) == 1) return;
    p.set_int(a.key, 1);
    w.log(std::string("achievement: ") + a.title);
}

}  // namespace

const LevelResult& finish_level(World& w, bool won) {
    CombatLog& log = combat_log(w);
    // The stored result guards the sums below; without it a second call would count the same
    // shots, kills and win again.
    if (log.result) return *log.result;
    const MatchState& m = match(w);
    GameManager* gm = w.find_component<GameManager>();
    const int score = gm ? gm->points() : 0;

    LevelResult r;
    r.level = m.Levelselected;
    r.won = won;
    // Ten points make a kill, so 80 points give 8.
    r.kills = score / 10;
    r.shots = log.shots;
    r.hits = log.hits;
    r.accuracy = log.shots > 0 ? int(std::lround(100.0 * log.hits / log.shots)) : 0;
    const double start = std::max(0.0, log.level_start);
    // A negative win_seen means no win moment was recorded; the clock then stops now, and health
    // is read from the match state.
    const double end = won && log.win_seen >= 0 ? log.win_seen : w.time_precise();
    r.seconds = std::max(0.0, end - start);
    const float health = won && log.win_seen >= 0 ? log.health_at_win : m.MAX_HEALTH;
    // Rounds down, so 609 health is 60 % and misses the third star.
    r.health = won ? std::clamp(int(std::floor(health / 10.0f)), 0, 100) : 0;
    r.par = level_par(w, r.level);
    r.stars = won ? stars_for(r.health, r.seconds, r.par) : 0;

    Prefs& p = w.prefs();
    if (won) {
        const std::string stars = progress_key(r.level, "stars");
        if (p.get_int(stars, 0) < r.stars) p.set_int(stars, r.stars);
        const std::string best = progress_key(r.level, "bestTime");
        const int tenths = int(std::lround(r.seconds * 10));
        // A first win has no earlier time to beat, so the key's presence is tested before
        // comparing.
        if (!p.has_key(best) || p.get_int(best) > tenths) p.set_int(best, tenths);
    }
    const std::string best_score = progress_key(r.level, "bestScore");
    if (p.get_int(best_score, 0) < score) p.set_int(best_score, score);
    add(p, "stats.shots", r.shots);
    add(p, "stats.hits", r.hits);
    add(p, "stats.kills", r.kills);
    add(p, "stats.playSeconds", int(r.seconds));
    add(p, won ? "stats.wins" : "stats.losses", 1);

    // Reads the sum just written, so this level's kills count: 95 stored plus 8 reach the 100.
    if (p.get_int("stats.kills", 0) >= 1) earn(w, kAchievements[0]);
    if (won && health >= 1000) earn(w, kAchievements[1]);
    if (p.get_int("stats.kills", 0) >= 100) earn(w, kAchievements[2]);
    bool all_three = true;
    // An unplayed level reads as 0 stars and fails the test.
    for (int L = 1; L <= kMenuLevels; ++L) all_three &= p.get_int(progress_key(L, "stars"), 0) >= 3;
    if (all_three) earn(w, kAchievements[3]);
    if (log.best_heli_streak >= 5) earn(w, kAchievements[4]);
    p.flush();

    log.result = r;
    return *log.result;
}

}  // namespace dg
