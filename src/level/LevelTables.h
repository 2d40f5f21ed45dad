// What differs from level to level: the briefing typed at the end of the intro, how long
// the intro camera runs, and which extra scenery the intro shows. Levels count from 1;
// the tables hold levels 1 to 10 (the menu offers 1 to 4).
#pragma once

#include <vector>

#include "platform/scene/scene_object.h"

namespace dg {

inline constexpr int kLevelCount = 10;

/// The briefing of level `level`; nullptr outside 1 to 10. The number in each text is the
/// level's kill target, 4 x level + 4.
inline const char* briefing_text(int level) {
    static const char* const texts[kLevelCount] = {
        "Welcome Captain!There Are 8 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 12 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 16 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 20 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 24 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 28 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 32 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 36 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 40 Enemy At BaseCamp Eliminate All....",
        "Welcome Captain!There Are 44 Enemy At BaseCamp Eliminate All....",
    };
    return level >= 1 && level <= kLevelCount ? texts[level - 1] : nullptr;
}

/// The level's intro: seconds of the intro camera, and the extra scenery it switches on.
struct LevelIntro {
    float seconds = 0;  ///< 0: no intro entry (level outside 1 to 10)
    enum Extra { None, Level4, Level5, Level6 } extra = None;
};

inline LevelIntro level_intro(int level) {
    static const LevelIntro intros[kLevelCount] = {
        {13, LevelIntro::None},  {5, LevelIntro::None},   {5, LevelIntro::None},
        {9, LevelIntro::Level4}, {8, LevelIntro::Level5}, {8, LevelIntro::Level6},
        {6, LevelIntro::None},   {6, LevelIntro::Level6}, {8, LevelIntro::None},
        {8, LevelIntro::None},
    };
    return level >= 1 && level <= kLevelCount ? intros[level - 1] : LevelIntro{};
}

/// The entry of a per-level array for `level` (index level - 1); none when the array has
/// no such entry, so content that lists fewer levels than played skips the step.
template <class T>
T level_entry(const std::vector<T>& per_level, int level) {
    if (level < 1 || size_t(level) > per_level.size()) return T{};
    return per_level[size_t(level - 1)];
}

/// Shows or hides an object; nothing when the reference is none.
inline void set_shown(ObjectRef o, bool on) {
    if (SceneObject* s = o.get()) s->set_active(on);
}

}  // namespace dg
