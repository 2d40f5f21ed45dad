// The per-level table: what differs from level to level, read from content/levels.json (the
// same file content/tools/make_level.py reads to build the level scene). Levels count from 1;
// the shipped table holds levels 1 to 10 (the menu offers 1 to 4).
//
//   {"beyondTable": {"killTargetPerLevel": 4, "killTargetBase": 4},
//    "levels": [{"level": 1, "introAngle": 200, "intro": 13, "introScenery": "level4",
//                "killTarget": 8, "briefing": "... {killTarget} ...", "sortie": false,
//                "troops": {"slots": [5 template names], "top": "Name", "budget": 14}}, ...]}
//
// The game reads the intro, its scenery, the kill target and the briefing; the intro camera's
// angle, the troops and the sortie shape the level scene through the generator. A `levels.json` in the content folder
// is used when present; otherwise the copy built into the program (the shipped file at build
// time), so a content folder of scenes alone still plays the shipped levels. Room for more
// per-level facts: a new key is added here (the reader refuses keys it does not know).
#pragma once

#include <string>

namespace dg {

class World;
class Resources;

struct LevelFacts {
    /// Seconds of the intro camera; 0: the table has no such level (the intro never ends).
    float intro = 0;
    /// Extra scenery the intro switches on.
    enum Scenery { None, Level4, Level5, Level6 } scenery = None;
    /// Kills that win the level; the winning score is 10 per kill.
    int killTarget = 0;
    /// Typed at the end of the intro, with the kill target written in; empty: none.
    std::string briefing;
};

/// The facts of `level`. A level the table does not list has no intro, no scenery and no
/// briefing, and the kill target of the table's "beyondTable" rule.
LevelFacts level_facts(World& w, int level);

/// Checks the World's level table; false with one line naming the file and the entry.
bool check_level_table(World& w, std::string& error);

/// Makes the built-in copy of the table the "levels" document of `r`.
void register_level_table(Resources& r);

}  // namespace dg
