// The result of a level and what it leaves behind: stars, the best stars and time on the
// mission card, lifetime statistics and achievements, all in the preference store.
//
// Stars of a won level (health is what is left of the full 1000 when the win flag rises;
// time is game time from the level's start, intro included, to the win flag):
//   3 stars  health above 60 % and a time within the level's par
//   2 stars  health above 30 % or a time within par
//   1 star   any other win
// Par is the intro's length plus 30 s plus 10 s per level (level 1: 53 s, level 4: 79 s).
//
// Keys written when a level ends (integers):
//   progress.level<N>.stars      best stars of level N (kept when a later run earns fewer)
//   progress.level<N>.bestTime   best winning time of level N in tenths of a second
//   progress.level<N>.bestScore  best score reached in level N
//   stats.shots, stats.hits, stats.kills, stats.playSeconds, stats.wins, stats.losses
//                                lifetime sums (playSeconds: whole seconds of level time)
//   achievements.<name> = 1      once earned, with one log line "achievement: <title>"
// and progress.level<N>.played = 1 once a level's intro has run (the intro can then be
// skipped). A level left through the pause panel records nothing.
#pragma once

#include <string>

#include "core/CombatLog.h"

namespace dg {

class World;
class Prefs;

/// Par time of level `level` in seconds.
double level_par(World& w, int level);
/// Stars of a win with `health_percent` left after `seconds` against `par`.
int stars_for(int health_percent, double seconds, double par);

struct Achievement {
    const char* key;    ///< "achievements.firstKill"
    const char* title;  ///< what the statistics panel shows
};
inline constexpr Achievement kAchievements[] = {
    {"achievements.firstKill", "First kill"},
    {"achievements.noDamageWin", "A level won without damage"},
    {"achievements.hundredKills", "100 kills"},
    {"achievements.allThreeStars", "Every level with 3 stars"},
    {"achievements.trooperStreak", "A helicopter trooper hit five times in a row"},
};
/// Levels the menu offers (the ones "every level" counts).
inline constexpr int kMenuLevels = 4;

/// "progress.level<N>.<what>".
std::string progress_key(int level, const char* what);

/// Ends the level being played: works out its result from the combat log, the gun station
/// and the match state, writes progress, statistics and achievements, and keeps the result
/// in the combat log (the report's "results"). A second call for the same level does
/// nothing and returns the first result.
const LevelResult& finish_level(World& w, bool won);

}  // namespace dg
