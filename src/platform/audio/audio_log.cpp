/*
 * Appends plays to a bounded list and answers queries by searching it, with the latest caption
 * held apart so that a full list cannot lose it.
 */
#include "platform/audio/audio_log.h"

#include <algorithm>

namespace dg {

const char* play_kind_name(PlayKind k) {
    switch (k) {
        case PlayKind::OneShot:
            return "one_shot";
        case PlayKind::AtPoint:
            return "at_point";
        case PlayKind::LoopStart:
            return "loop_start";
    }
    return "one_shot";
}

void AudioLog::record(std::string_view clip, PlayKind kind, float volume, bool audible) {
    // The earliest entries stay and later ones only raise dropped_: with a capacity of 2, a third
    // play leaves the first two in place and dropped_ at 1.
    if (records_.size() >= capacity_) {
        ++dropped_;
        return;
    }
    records_.push_back({std::string(clip), kind, clock_ ? clock_() : 0.0, volume, audible});
}

size_t AudioLog::count(std::string_view clip) const {
    return size_t(std::count_if(records_.begin(), records_.end(),
                                [&](const PlayRecord& r) { return r.clip == clip; }));
}

size_t AudioLog::count(std::string_view clip, PlayKind kind) const {
    return size_t(std::count_if(records_.begin(), records_.end(), [&](const PlayRecord& r) {
        return r.clip == clip && r.kind == kind;
    }));
}

// The returned pointer leads into records_, so a later record() or clear() can leave it dangling.
const PlayRecord* AudioLog::last(std::string_view clip) const {
    for (auto it = records_.rbegin(); it != records_.rend(); ++it)
        if (it->clip == clip) return &*it;
    return nullptr;
}

void AudioLog::note_caption(const std::string& words) {
    caption_ = words;
    caption_time_ = clock_ ? clock_() : 0;
}

}  // namespace dg
