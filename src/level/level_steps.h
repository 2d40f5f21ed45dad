// Small steps the level behaviours share: the entry of a per-level array of content
// references, and showing or hiding an object that may be absent.
#pragma once

#include <vector>

#include "platform/scene/scene_object.h"

namespace dg {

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
