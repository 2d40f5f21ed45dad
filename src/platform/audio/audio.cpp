/*
 * Connects scene components to one mixer whose voices an audio output plays. A source takes a
 * mixer id for its first sound, remembers the mute and volume it last sent, and passes on
 * differences when a setter or its per-frame update runs. AudioSystem owns the mixer, log and
 * output, keeps one music voice apart from the sources, and each frame places the listener before
 * advancing the output by unscaled time. Voices are started, stopped and adjusted under the
 * output's AudioLock; functions that need sync() call it before taking that lock themselves.
 */
#include "platform/loop/world.h"
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace dg {

namespace {

// Null in a World without an AudioSystem; each caller tests for that and does nothing.
AudioSystem* audio_of(Component& c) { return c.world().system<AudioSystem>(); }

// NaN and infinities become 0, and 1.5 becomes 1. Removing NaN also matters to sync(): NaN never
// equals itself, so it would look like a change every frame.
float clean_volume(float v) { return std::isfinite(v) ? clampf(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

// ---------------------------------------------------------------- AudioSource

void AudioSource::fields(FieldVisitor& v) {
    DG_FIELD(v, clip);
    DG_FIELD(v, volume);
    DG_FIELD(v, loop);
    DG_FIELD(v, play_on_awake);
    DG_FIELD(v, mute);
}

// Gives out the id on first use, so a source that never plays takes none. Stays kNoSource without
// an AudioSystem.
SourceId AudioSource::ensure_id() {
    if (id_ == kNoSource)
        if (AudioSystem* a = audio_of(*this)) id_ = a->mixer().new_source_id();
    return id_;
}

void AudioSource::sync() {
    AudioSystem* a = audio_of(*this);
    if (!a || id_ == kNoSource) return;
    float vol = clean_volume(volume);
    // Compares with what was last sent, so the usual frame with no change returns without taking
    // the lock.
    if (mute == sent_mute_ && vol == sent_volume_) return;
    AudioLock lock(a->output());
    if (mute != sent_mute_) a->mixer().set_source_mute(id_, mute);
    // Mute goes to the whole source, but volume only to the voice play() started; one-shots
    // already sounding keep the volume they began with.
    if (vol != sent_volume_) a->mixer().set_voice_volume(main_, vol);
    sent_mute_ = mute;
    sent_volume_ = vol;
}

void AudioSource::play() {
    AudioSystem* a = audio_of(*this);
    if (!a || !clip) return;
    SourceId id = ensure_id();
    sync();
    AudioLock lock(a->output());
    Mixer& m = a->mixer();
    m.set_source_mute(id, mute);
    sent_mute_ = mute;
    sent_volume_ = clean_volume(volume);
    // Ends the previous run of the clip, so a second play() restarts it instead of layering it.
    // One-shots have voices of their own and go on.
    m.stop_voice(main_);
    main_ = loop ? m.start_loop(id, clip.clip, sent_volume_)
                 : m.play_one_shot(clip.clip, sent_volume_, id);
}

void AudioSource::stop() {
    AudioSystem* a = audio_of(*this);
    if (!a || id_ == kNoSource) return;
    AudioLock lock(a->output());
    // Stops by source id, which takes in the one-shots whose voices are not kept here. The id
    // stays valid for a later play().
    a->mixer().stop_source(id_);
    main_ = {};
}

bool AudioSource::is_playing() const {
    // Looked up directly because audio_of() takes a non-const component.
    AudioSystem* a = world().system<AudioSystem>();
    if (!a || main_.is_none()) return false;
    AudioLock lock(a->output());
    return a->mixer().is_playing(main_);
}

void AudioSource::play_one_shot(const SoundClip* c, float volume_scale) {
    AudioSystem* a = audio_of(*this);
    if (!a || !c || !is_active_and_enabled()) return;
    SourceId id = ensure_id();
    sync();
    AudioLock lock(a->output());
    a->mixer().set_source_mute(id, mute);
    sent_mute_ = mute;
    // The scale has no upper limit, so a volume of 0.5 with a scale of 2 asks for 1. A negative or
    // non-finite scale gives 0.
    float scale = std::isfinite(volume_scale) ? std::max(0.0f, volume_scale) : 0.0f;
    // The returned voice is not stored, so is_playing() and later volume changes do not reach it.
    a->mixer().play_one_shot(c, clean_volume(volume) * scale, id);
}

void AudioSource::set_mute(bool on) {
    mute = on;
    sync();
}

void AudioSource::set_volume(float v) {
    volume = v;
    sync();
}

void AudioSource::on_enable() {
    if (play_on_awake && clip) play();
}

void AudioSource::on_disable() { stop(); }

void AudioSource::on_destroy() {
    AudioSystem* a = audio_of(*this);
    if (!a || id_ == kNoSource) return;
    AudioLock lock(a->output());
    a->mixer().release_source(id_);
    // With the id forgotten, a later stop() or sync() returns early instead of using a released
    // id.
    id_ = kNoSource;
}

void AudioSource::update() { sync(); }

// ---------------------------------------------------------------- AudioSystem

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioOutput> output,
                         const AudioConfig& config)
    : world_(world), output_(std::move(output)) {
    if (!output_) output_ = std::make_unique<NullAudioOutput>();
    log_.set_clock([this] { return world_.time_precise(); });
    // The clock and log are in place before open() hands the mixer to the output, which may start
    // using it from then on.
    mixer_.set_log(&log_);
    open_message_ = output_->open(mixer_, config);
}

AudioSystem::~AudioSystem() {
    output_->close();  // the device thread stops before the mixer goes
    // Members are destroyed in reverse order, log_ before mixer_, so the mixer must let go of the
    // log first.
    mixer_.set_log(nullptr);
}

void AudioSystem::play_clip_at_point(const SoundClip* clip, Vec3 point, float volume) {
    AudioLock lock(*output_);
    mixer_.play_at_point(clip, point, mixer_.listener_position(), volume);
}

void AudioSystem::set_listener_volume(float v) {
    AudioLock lock(*output_);
    mixer_.set_listener_volume(v);
}

void AudioSystem::set_effects_volume(float v) {
    AudioLock lock(*output_);
    mixer_.set_effects_volume(v);
}

void AudioSystem::set_music_volume(float v) {
    AudioLock lock(*output_);
    mixer_.set_music_volume(v);
}

void AudioSystem::play_music(const SoundClip* clip, float volume) {
    AudioLock lock(*output_);
    const float vol = clean_volume(volume);
    // Clips are compared by pointer. Asking again for the playing track neither restarts it nor
    // adds to the report, so this may be called repeatedly.
    if (clip && clip == music_clip_ && mixer_.is_playing(music_voice_)) {
        if (vol != music_track_volume_) mixer_.set_voice_volume(music_voice_, vol);
        music_track_volume_ = vol;
        return;
    }
    // Stopping when there is no music leaves the report alone; stopping a track adds one entry
    // with an empty clip name.
    if (!clip && !music_clip_) return;
    mixer_.stop_voice(music_voice_);
    music_voice_ = clip ? mixer_.start_music(clip, vol) : VoiceId{};
    // If no voice was started the clip is forgotten too, so the next request for it tries again.
    music_clip_ = music_voice_.is_none() ? nullptr : clip;
    music_track_volume_ = vol;
    constexpr size_t kMaxListed = 1000;  // a long run cannot grow the report without bound
    if (tracks_.size() < kMaxListed) tracks_.push_back({clip ? clip->name : "", world_.time_precise()});
}

const SoundClip* AudioSystem::music() const {
    AudioLock lock(*output_);
    return mixer_.is_playing(music_voice_) ? music_clip_ : nullptr;
}

void AudioSystem::set_paused(bool p) {
    AudioLock lock(*output_);
    mixer_.set_paused(p);
}

// Goes to the output and not the mixer, so paused() is unchanged by it.
void AudioSystem::set_suspended(bool on) { output_->set_suspended(on); }

void AudioSystem::set_listener_position(Vec3 p) {
    AudioLock lock(*output_);
    mixer_.set_listener_position(p);
}

std::vector<AudioSource*> AudioSystem::find_all_sources() const {
    return world_.find_components<AudioSource>();
}

void AudioSystem::animate(World& w, float) {
    // Done before the output advances, so this frame's sound uses the new position. An empty
    // result leaves the listener where it was.
    if (listener_locator)
        if (std::optional<Vec3> p = listener_locator(w)) set_listener_position(*p);
    // Sound runs on real time: a stopped clock does not hold a one-shot.
    output_->advance(w.unscaled_delta_time());
}

void AudioSystem::scene_unloaded(World&) {
    // Sounds played at a point belong to the scene that played them; the music goes on.
    AudioLock lock(*output_);
    mixer_.stop_effects();
}

void AudioSystem::report(World&, nlohmann::json& r) {
    nlohmann::json list = nlohmann::json::array();
    for (const PlayRecord& p : log_.records())
        list.push_back({{"clip", p.clip},
                        {"kind", play_kind_name(p.kind)},
                        {"time", p.time},
                        {"volume", p.volume},
                        {"audible", p.audible}});
    r["sounds"] = std::move(list);
    // The key is present only when the log has dropped records, which tells a reader that "sounds"
    // is incomplete.
    if (log_.dropped() > 0) r["sounds_dropped"] = log_.dropped();
    AudioLock lock(*output_);
    r["mix"] = {{"listener", mixer_.listener_volume()},
                {"effects", mixer_.effects_volume()},
                {"music", mixer_.music_volume()},
                {"paused", mixer_.paused()}};
    // Read once under the lock so that the clip and volume below agree: without a playing voice
    // they are "" and 0, whatever was last requested.
    const bool playing = mixer_.is_playing(music_voice_);
    nlohmann::json tracks = nlohmann::json::array();
    for (const TrackStart& t : tracks_) tracks.push_back({{"clip", t.clip}, {"time", t.time}});
    r["music"] = {{"clip", playing && music_clip_ ? music_clip_->name : ""},
                  {"volume", playing ? music_track_volume_ : 0.0f},
                  {"gain", mixer_.heard_gain(music_voice_)},
                  {"tracks", std::move(tracks)}};
}

void register_audio_components(ComponentRegistry& r) { r.add<AudioSource>(); }

}  // namespace dg
