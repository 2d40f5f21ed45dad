// The phone's activity indicator (the spinning wheel the system shows while a scene loads).
//
// The desktop has none: the indicator system only records what the game asked for, so a
// headless run shows it in the report as "activity_indicator":
// {"style", "running", "starts": [game clock of each start], "stops": [...]}.
//
//   set_activity_indicator_style(world(), ActivityStyle::Large);
//   start_activity_indicator(world());
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/loop/system.h"

namespace dg {

/// How the indicator looks (the phone's styles).
enum class ActivityStyle { DontShow, Large, InversedLarge, Small, InversedSmall };

/// "dont_show", "large", "inversed_large", "small", "inversed_small".
const char* activity_style_name(ActivityStyle s);

class ActivitySystem : public System {
public:
    const char* name() const override { return "activity"; }
    void set_style(ActivityStyle s) { style_ = s; }
    ActivityStyle style() const { return style_; }
    void start(World& w);
    void stop(World& w);
    /// Started and not stopped since.
    bool running() const { return running_; }
    const std::vector<double>& starts() const { return starts_; }
    const std::vector<double>& stops() const { return stops_; }
    /// Adds "activity_indicator".
    void report(World& w, nlohmann::json& out) override;

private:
    ActivityStyle style_ = ActivityStyle::DontShow;
    bool running_ = false;
    std::vector<double> starts_, stops_;
};

/// The calls behaviours make; each does nothing without an activity system.
void set_activity_indicator_style(World& w, ActivityStyle s);
void start_activity_indicator(World& w);
void stop_activity_indicator(World& w);

/// Adds the activity system unless the World has one.
void register_activity(World& w);

}  // namespace dg
