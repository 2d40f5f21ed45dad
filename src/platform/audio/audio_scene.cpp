/*
 * Forwards calls made with only a World to its AudioSystem, looked up afresh each time and skipped
 * when absent, and installs that system.
 */
#include "platform/loop/world.h"
#include "platform/audio/audio_scene.h"

#include <memory>

namespace dg {

void play_clip_at_point(World& w, SoundRef clip, Vec3 point, float volume) {
    if (!clip) return;
    if (AudioSystem* a = w.system<AudioSystem>()) a->play_clip_at_point(clip, point, volume);
}

std::vector<AudioSource*> find_all_sources(World& w) {
    return w.find_components<AudioSource>();
}

void set_listener_volume(World& w, float volume) {
    if (AudioSystem* a = w.system<AudioSystem>()) a->set_listener_volume(volume);
}

void set_audio_paused(World& w, bool paused) {
    if (AudioSystem* a = w.system<AudioSystem>()) a->set_paused(paused);
}

void register_audio_scene(World& w, bool with_device) {
    register_audio_components(w.registry());
    // The components are registered before this check, but a second call stops here, so its
    // with_device has no effect on the AudioSystem already in place.
    if (w.system<AudioSystem>()) return;
    auto* a = w.add_system(std::make_unique<AudioSystem>(
        w, with_device ? make_sdl_audio_output() : nullptr));
    for (const std::string& line : a->driver_output()) w.log("audio driver: " + line);
    if (!a->open_message().empty()) w.log(a->open_message());
}

}  // namespace dg
