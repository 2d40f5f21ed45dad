// Scene-level audio helpers and the audio service's registration.
//
// The components and the service themselves are in audio.h (AudioSource, AudioSystem).
// This header adds the free functions behaviours call with only a World at hand, and
// register_audio_scene(), which puts the audio service into a World once.
//
//   play_clip_at_point(world(), explosionSound, transform().position());
//   for (AudioSource* s : find_all_sources(world())) s->set_enabled(false);
//
// Every function is safe in a World without an AudioSystem: nothing plays, no source is
// found by the service (find_all_sources still walks the scene).
#pragma once

#include <vector>

#include "platform/audio/audio.h"

namespace dg {

/// Plays `clip` once at world point `point` (attenuated by its distance to the listener).
/// Does nothing without a clip or without an AudioSystem.
void play_clip_at_point(World& w, SoundRef clip, Vec3 point, float volume = 1);

/// Every AudioSource component on an active object of the scene, enabled or not, in scene
/// order (the level controller disables and re-enables all of them).
std::vector<AudioSource*> find_all_sources(World& w);

/// Master volume 0..1 and the global pause, for callers that hold only a World.
void set_listener_volume(World& w, float volume);
void set_audio_paused(World& w, bool paused);

/// Registers AudioSource by content name and adds the AudioSystem unless the World has one.
/// `with_device` opens the sound card through SDL (window runs; a failed open falls back
/// to silence with one log line); otherwise sound runs silently on the null output, with
/// every play still recorded for the report's "sounds".
void register_audio_scene(World& w, bool with_device = false);

}  // namespace dg
