#include "game/Music.h"

#include <algorithm>
#include <memory>

#include "core/MatchState.h"
#include "level/GameInner.h"
#include "platform/audio/audio.h"
#include "platform/loop/world.h"

namespace dg {

namespace {

constexpr float kFadeOutSeconds = 0.5f;
constexpr float kFadeInSeconds = 1.5f;

class MusicDirector final : public System {
public:
    const char* name() const override { return "music"; }
    void scene_unloaded(World&) override { frames_ = 0; }

    void animate(World& w, float) override {
        AudioSystem* audio = w.system<AudioSystem>();
        if (!audio) return;
        if (frames_ == 0) {  // the scene's first frame is drawn first
            frames_ = 1;
            return;
        }
        if (frames_ == 1) {
            frames_ = 2;
            in_level_ = w.find_component<GameInner>() != nullptr;
            // Only the scene's own track is made (each takes milliseconds to compose).
            track_ = w.resources().sound(in_level_ ? "music_level" : "music_menu");
        }
        const MatchState& m = match(w);
        const SoundClip* want = in_level_ && (m.gamewin || m.gameOver) ? nullptr : track_;
        const SoundClip* playing = audio->music();
        const float dt = w.unscaled_delta_time();
        if (playing != want) {
            fade_ = playing ? std::max(0.0f, fade_ - dt / kFadeOutSeconds) : 0.0f;
            if (fade_ > 0) return audio->play_music(playing, fade_);
            return audio->play_music(want, 0);  // the next track rises from silence
        }
        if (!want) return;
        fade_ = std::min(1.0f, fade_ + dt / kFadeInSeconds);
        audio->play_music(want, fade_);
    }

private:
    int frames_ = 0;         ///< the scene's frames seen, counted to 2 (then it is looked at)
    bool in_level_ = false;  ///< it is a level scene
    const SoundClip* track_ = nullptr;  ///< the scene's track
    float fade_ = 0;  ///< the playing track's volume, 0..1
};

}  // namespace

void add_music_director(World& w) {
    if (!w.system<MusicDirector>()) w.add_system(std::make_unique<MusicDirector>());
}

}  // namespace dg
