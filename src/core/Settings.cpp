/*
 * Reads the player's settings from the preference store, checks each one, and keeps the checked
 * values in a system of the World. settings() returns that copy and reads the store again only
 * when its revision has moved; a missing or bad entry gives the default. The same system passes
 * the volumes to the audio service, reports the values in force and holds the flag for an open
 * overlay. Changes go the other way through store_settings(), and the next settings() call picks
 * them up.
 */
#include "core/Settings.h"

#include <algorithm>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/audio/audio.h"
#include "platform/gui/gui_system.h"
#include "platform/loop/world.h"
#include "platform/prefs/prefs.h"

namespace dg {

namespace {

// Both key tables are indexed by int(KeyAction) and must keep that enum's order. The short names
// below also serve as the placeholder words that fill_controls() looks for.
constexpr const char* kKeySettings[kKeyActionCount] = {
    "settings.key.fire", "settings.key.reload", "settings.key.gun",
    "settings.key.mode", "settings.key.scope",  "settings.key.pause"};
constexpr const char* kKeyActionNames[kKeyActionCount] = {"fire", "reload", "gun",
                                                          "mode", "scope",  "pause"};

// A name's position is its enum value: choice() casts the index to the enum, and the name
// functions index with the enum. Reordering one side alone would change what a stored name means.
constexpr const char* kCaptionSizes[] = {"small", "medium", "large"};
constexpr const char* kCrosshairs[] = {"classic", "high-contrast"};
constexpr const char* kQualities[] = {"low", "medium", "high"};

/// Reads one setting and says what was wrong with it, if anything. The store is searched
/// through `key`, a string the caller keeps: a store whose settings are all good is read
/// again (after any change to it) without asking the heap for anything.
class Reader {
public:
    // The store, the list and the key string are only referred to, so they must outlive the
    // Reader. A null list drops the messages; the defaults still apply.
    Reader(const Prefs& p, std::vector<std::string>* problems, std::string& key)
        : prefs_(p), problems_(problems), key_(key) {}

    // In this and the other read methods, out comes in holding the default and is written only
    // once the stored value has passed, so an absent or bad entry leaves the default in place and
    // the message can quote it.
    void range(const char* key, int lo, int hi, int& out) {
        auto it = lookup(key);
        if (it == prefs_.values().end()) return;
        const int* v = std::get_if<int>(&it->second);
        if (!v) return bad(key, "\"" + std::get<std::string>(it->second) + "\" is not a number",
                           std::to_string(out));
        if (*v < lo || *v > hi)
            return bad(key,
                       std::to_string(*v) + " is out of range " + std::to_string(lo) + ".." +
                           std::to_string(hi),
                       std::to_string(out));
        out = *v;
    }
    // Goes through range(), so a stored 2 is refused like any number outside 0..1 and the flag
    // keeps its default.
    void flag(const char* key, bool& out) {
        int v = out ? 1 : 0;
        range(key, 0, 1, v);
        out = v == 1;
    }
    // The stored text must equal a name exactly: "high" sets the third quality, while "High" is
    // refused and the message lists low/medium/high.
    template <class E, size_t N>
    void choice(const char* key, const char* const (&names)[N], E& out) {
        auto it = lookup(key);
        if (it == prefs_.values().end()) return;
        const std::string* v = std::get_if<std::string>(&it->second);
        if (v)
            for (size_t i = 0; i < N; ++i)
                if (*v == names[i]) {
                    out = E(i);
                    return;
                }
        std::string allowed;
        for (size_t i = 0; i < N; ++i) allowed += (i ? "/" : "") + std::string(names[i]);
        if (!v)
            return bad(key, std::to_string(std::get<int>(it->second)) + " is not one of " + allowed,
                       names[size_t(out)]);
        bad(key, "\"" + *v + "\" is not one of " + allowed, names[size_t(out)]);
    }
    void binding(const char* key, std::string& out) {
        auto it = lookup(key);
        if (it == prefs_.values().end()) return;
        const std::string* v = std::get_if<std::string>(&it->second);
        if (!v) return bad(key, std::to_string(std::get<int>(it->second)) + " is not a key name", out);
        if (!valid_binding(*v)) return bad(key, "\"" + *v + "\" is not a key name", out);
        out = *v;
    }

private:
    // assign() reuses the string's buffer, so once it has held the longest key, further lookups
    // need no new memory.
    std::map<std::string, Prefs::Value>::const_iterator lookup(const char* key) {
        key_.assign(key);
        return prefs_.values().find(key_);
    }
    // A stored dead zone of 70 gives "settings: settings.deadZone = 70 is out of range 0..50;
    // using " and then the default.
    void bad(const char* key, const std::string& what, const std::string& def) {
        if (problems_) problems_->push_back(std::string("settings: ") + key + " = " + what +
                                            "; using " + def);
    }
    const Prefs& prefs_;
    std::vector<std::string>* problems_;
    std::string& key_;
};

/// Reads every setting into `s`, which starts from the defaults.
void read_into(const Prefs& prefs, std::vector<std::string>* problems, std::string& key,
               Settings& s) {
    // Starting afresh matters when s is the kept copy: a setting whose entry has left the store
    // returns to its default instead of keeping its last value.
    s = Settings{};
    Reader r(prefs, problems, key);
    r.range("settings.lookSensitivity", 10, 400, s.lookSensitivity);
    r.range("settings.touchSensitivity", 10, 400, s.touchSensitivity);
    r.range("settings.scopeSensitivity", 10, 400, s.scopeSensitivity);
    r.flag("settings.invertY", s.invertY);
    r.range("settings.musicVolume", 0, 100, s.musicVolume);
    r.range("settings.effectsVolume", 0, 100, s.effectsVolume);
    r.flag("settings.captions", s.captions);
    r.choice("settings.captionSize", kCaptionSizes, s.captionSize);
    r.choice("settings.crosshair", kCrosshairs, s.crosshair);
    r.flag("settings.showFps", s.showFps);
    r.choice("settings.quality", kQualities, s.quality);
    r.flag("settings.mouseCapture", s.mouseCapture);
    r.range("settings.deadZone", 0, 50, s.deadZone);
    for (int i = 0; i < kKeyActionCount; ++i) r.binding(kKeySettings[i], s.keys[i]);
}

/// The settings of one World, kept until its store changes.
class SettingsCache final : public System {
public:
    const char* name() const override { return "settings"; }
    /// Hands the effects and music volumes to the audio service whenever they change.
    void animate(World& w, float) override {
        const Settings& s = get(w);
        if (s.effectsVolume == applied_effects_ && s.musicVolume == applied_music_) return;
        // The applied values are noted only after the audio service has received them; while there
        // is none, the comparison keeps failing and the next call tries again. A stored 70 is sent
        // as 0.7.
        if (auto* audio = w.system<AudioSystem>()) {
            audio->set_effects_volume(float(s.effectsVolume) / 100.0f);
            audio->set_music_volume(float(s.musicVolume) / 100.0f);
            applied_effects_ = s.effectsVolume;
            applied_music_ = s.musicVolume;
        }
    }
    /// The values in force, as stored ("settings": {"lookSensitivity": 100, ...}).
    void report(World& w, nlohmann::json& r) override {
        // Asks get() and not the kept copy, so a change to the store since the last read shows in
        // the report.
        const Settings& s = get(w);
        nlohmann::json& o = r["settings"];
        o["lookSensitivity"] = s.lookSensitivity;
        o["touchSensitivity"] = s.touchSensitivity;
        o["scopeSensitivity"] = s.scopeSensitivity;
        o["invertY"] = s.invertY ? 1 : 0;
        o["musicVolume"] = s.musicVolume;
        o["effectsVolume"] = s.effectsVolume;
        o["captions"] = s.captions ? 1 : 0;
        o["captionSize"] = caption_size_name(s.captionSize);
        o["crosshair"] = crosshair_name(s.crosshair);
        o["showFps"] = s.showFps ? 1 : 0;
        o["quality"] = quality_name(s.quality);
        o["mouseCapture"] = s.mouseCapture ? 1 : 0;
        o["deadZone"] = s.deadZone;
        for (int i = 0; i < kKeyActionCount; ++i)
            o["key"][kKeyActionNames[i]] = s.keys[i];
    }
    const Settings& get(World& w) {
        const Prefs& p = w.prefs();
        // valid_ forces the first read, since the store's revision may equal the initial 0. Later
        // reads overwrite the same object, so a reference from settings() stays in place but its
        // values can change at a later call.
        if (!valid_ || revision_ != p.revision()) {
            // Any change to the store (the progress saved at a win, too) reads the settings
            // again, into the kept values and through the kept key and list.
            problems_.clear();
            read_into(p, &problems_, key_, current_);
            revision_ = p.revision();
            valid_ = true;
            // problems_ is rebuilt at each read while logged_ stays, so a bad value that remains
            // in the store isn't logged again; a different bad value makes a new line and is
            // logged.
            for (auto& line : problems_)
                if (logged_.insert(line).second) w.log(line);
        }
        return current_;
    }

private:
    Settings current_;
    std::vector<std::string> problems_;
    std::string key_;
    uint64_t revision_ = 0;
    bool valid_ = false;

public:
    bool overlay_open = false;
    void scene_unloaded(World&) override { overlay_open = false; }

private:
    int applied_effects_ = 100;  ///< the audio service starts at full volume
    int applied_music_ = 100;
    std::set<std::string> logged_;  ///< each bad value is reported once
};

// Every access comes through here, so a World has one cache, and its volumes are first passed on
// after something has asked for a setting or the overlay flag.
SettingsCache& cache_of(World& w) {
    auto* cache = w.system<SettingsCache>();
    if (!cache) cache = w.add_system(std::make_unique<SettingsCache>());
    return *cache;
}

}  // namespace

const char* caption_size_name(CaptionSize s) { return kCaptionSizes[int(s)]; }
const char* crosshair_name(CrosshairStyle s) { return kCrosshairs[int(s)]; }
const char* quality_name(Quality q) { return kQualities[int(q)]; }
const char* key_setting(KeyAction a) { return kKeySettings[int(a)]; }
const char* key_action_name(KeyAction a) { return kKeyActionNames[int(a)]; }

// Reads straight from the store, without a World or its cache, and leaves it to the caller to show
// the problems.
Settings read_settings(const Prefs& prefs, std::vector<std::string>* problems) {
    Settings s;
    std::string key;
    read_into(prefs, problems, key, s);
    return s;
}

// Writes the forms the Reader accepts: flags as 0 or 1, choices by name. Values aren't checked
// here; one out of range is stored and then refused at the next read. A new setting needs its line
// here, in read_into() and in the report.
void store_settings(Prefs& p, const Settings& s) {
    p.set_int("settings.lookSensitivity", s.lookSensitivity);
    p.set_int("settings.touchSensitivity", s.touchSensitivity);
    p.set_int("settings.scopeSensitivity", s.scopeSensitivity);
    p.set_int("settings.invertY", s.invertY ? 1 : 0);
    p.set_int("settings.musicVolume", s.musicVolume);
    p.set_int("settings.effectsVolume", s.effectsVolume);
    p.set_int("settings.captions", s.captions ? 1 : 0);
    p.set_string("settings.captionSize", caption_size_name(s.captionSize));
    p.set_string("settings.crosshair", crosshair_name(s.crosshair));
    p.set_int("settings.showFps", s.showFps ? 1 : 0);
    p.set_string("settings.quality", quality_name(s.quality));
    p.set_int("settings.mouseCapture", s.mouseCapture ? 1 : 0);
    p.set_int("settings.deadZone", s.deadZone);
    for (int i = 0; i < kKeyActionCount; ++i) p.set_string(kKeySettings[i], s.keys[i]);
}

const Settings& settings(World& w) { return cache_of(w).get(w); }

bool overlay_open(World& w) { return cache_of(w).overlay_open; }
void set_overlay_open(World& w, bool open) {
    cache_of(w).overlay_open = open;
    // Without a GUI system only the flag is kept.
    if (auto* g = w.system<GuiSystem>()) g->set_retained_blocked(open);
}


bool valid_binding(std::string_view name) {
    // The pad's buttons are fixed to their actions (Controls.h): no key takes their names.
    if (name.empty() || name.size() > 32 || name.starts_with("pad ")) return false;
    // Accepts printable ASCII without capitals: "r" and "left shift" pass, "R" is refused.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c >= ' ' && c <= '~' && !(c >= 'A' && c <= 'Z'); });
}

}  // namespace dg
