// The play log: what was played, when and how loud.
//
// The mixer records every play into the log it is given (Mixer::set_log). Tests read it to
// check which sounds a behaviour played, and the run report lists it under "sounds". The
// log is told the game clock through a clock function, so the time of each entry is the
// game clock of the frame in which the sound was started.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/mixer.h"

namespace dg {

/// One started sound.
struct PlayRecord {
    std::string clip;  ///< the clip's name
    PlayKind kind = PlayKind::OneShot;
    double time = 0;      ///< game clock when started
    float volume = 0;     ///< volume asked for, times the distance gain for AtPoint sounds
    bool audible = true;  ///< false when started muted, paused or at zero volume
};

/// "one_shot", "at_point" or "loop_start".
const char* play_kind_name(PlayKind k);

class AudioLog {
public:
    /// The log keeps at most `capacity` entries; later ones are counted but dropped, so a
    /// long run cannot grow it without bound.
    explicit AudioLog(size_t capacity = 20000) : capacity_(capacity) {}

    /// Where entry times come from (the game clock); without one every time is 0.
    void set_clock(std::function<double()> clock) { clock_ = std::move(clock); }

    void record(std::string_view clip, PlayKind kind, float volume, bool audible);

    const std::vector<PlayRecord>& records() const { return records_; }
    /// Entries of that clip (of any kind).
    size_t count(std::string_view clip) const;
    size_t count(std::string_view clip, PlayKind kind) const;
    /// The latest entry of that clip, nullptr if none.
    const PlayRecord* last(std::string_view clip) const;
    /// The words of the latest clip played that has a caption (radio calls), with the game
    /// clock when it started; kept however full the log is.
    void note_caption(const std::string& words);
    const std::string& last_caption() const { return caption_; }
    double last_caption_time() const { return caption_time_; }
    /// Entries not kept because the log was full.
    size_t dropped() const { return dropped_; }
    void clear() {
        records_.clear();
        dropped_ = 0;
    }

private:
    std::vector<PlayRecord> records_;
    std::function<double()> clock_;
    size_t capacity_;
    size_t dropped_ = 0;
    std::string caption_;
    double caption_time_ = -1;
};

}  // namespace dg
