// Small steps GameManager's files share.
#pragma once

#include "platform/audio/audio.h"
#include "platform/scene/scene_object.h"

namespace dg::station {

/// Switches an object on or off; nothing when the reference is none.
inline void set_active(ObjectRef o, bool on) {
    if (o) o->set_active(on);
}
/// Switches the object of an audio source on or off; nothing when there is none.
inline void set_source_object_active(const Ref<AudioSource>& s, bool on) {
    if (AudioSource* a = s.get()) a->object().set_active(on);
}

/// Death-clip speed meaning "leave the clip's own speed".
inline constexpr float kKeepSpeed = 0;

}  // namespace dg::station
