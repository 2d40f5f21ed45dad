// The per-level table: what differs from level to level, read from content/levels.json (the
// same file content/tools/make_level.py reads to build the level scene). Levels count from 1;
// the shipped table holds levels 1 to 10 (the menu offers 1 to 4).
//
//   {"beyondTable": {"killTargetPerLevel": 4, "killTargetBase": 4},
//    "levels": [{"level": 1, "introAngle": 200, "intro": 13, "introScenery": "level4",
//                "killTarget": 8, "briefing": "... {killTarget} ...", "sortie": false,
//                "troops": {"slots": [5 template names], "top": "Name", "budget": 14},
//                "look": "noon"}, ...],
//    "looks": {"noon": {"sunElevation": 62, "sunAzimuth": 200, "sunColor": [r, g, b],
//              "sunIntensity": 1.15, "sunSize": 2.5, "ambient": [r, g, b], "skyZenith": [r, g, b],
//              "skyHorizon": [r, g, b], "fogStart": 45, "fogEnd": 200, "shadowStrength": 0.45}, ...}}
//
// The game reads the intro, its scenery, the kill target, the briefing and the look (the time
// of day: the sun, sky, fog and shadows the level is drawn in, LevelLook); the intro camera's
// angle, the troops and the sortie shape the level scene through the generator. A `levels.json` in the content folder
// is used when present; otherwise the copy built into the program (the shipped file at build
// time), so a content folder of scenes alone still plays the shipped levels. Room for more
// per-level facts: a new key is added here (the reader refuses keys it does not know).
#pragma once

#include <string>

#include "platform/math/math.h"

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

/// A level's time of day and palette: one entry of the table's "looks", named by the level's
/// "look" (or beyondTable's for levels past the table). Colours are linear RGB.
struct LevelLook {
    /// The entry's name ("noon", "afternoon", "dusk", "overcast"); empty: the level names
    /// none, and the scene's lighting stays as it was made.
    std::string time;
    float sunElevation = 45;   ///< degrees above the horizon, 0..90
    float sunAzimuth = 0;      ///< degrees round the camp, from +z towards +x, where the sun stands
    Color sunColor;
    float sunIntensity = 1;
    float sunSize = 2.5f;      ///< the disc's angular radius in the sky, degrees; 0: hidden
    Color ambient;
    Color skyZenith;
    Color skyHorizon;          ///< also the fog's colour, so far shapes melt into the sky
    float fogStart = 40;
    float fogEnd = 190;
    float shadowStrength = 0.4f;  ///< share of the light a ground shadow takes away
    /// Where the sunlight travels to (unit), from the elevation and azimuth.
    Vec3 light_direction() const;
};

/// The look of `level`; its `time` is empty when the table gives it none.
LevelLook level_look(World& w, int level);

/// The facts of `level`. A level the table does not list has no intro, no scenery and no
/// briefing, and the kill target of the table's "beyondTable" rule.
LevelFacts level_facts(World& w, int level);

/// Checks the World's level table; false with one line naming the file and the entry.
bool check_level_table(World& w, std::string& error);

/// Makes the built-in copy of the table the "levels" document of `r`.
void register_level_table(Resources& r);

}  // namespace dg
