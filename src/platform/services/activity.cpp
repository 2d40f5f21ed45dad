/*
 * Records what behaviours ask of the activity indicator and puts it in the report. The free
 * functions look the system up in the World and do nothing when it is absent, so register_activity
 * has to run before the first call that should be recorded. One flag holds the latest state, while
 * starts and stops go into separate lists of clock times.
 */
#include "platform/loop/world.h"
#include "platform/services/activity.h"

#include <nlohmann/json.hpp>

namespace dg {

const char* activity_style_name(ActivityStyle s) {
    switch (s) {
        case ActivityStyle::DontShow:
            return "dont_show";
        case ActivityStyle::Large:
            return "large";
        case ActivityStyle::InversedLarge:
            return "inversed_large";
        case ActivityStyle::Small:
            return "small";
        case ActivityStyle::InversedSmall:
            return "inversed_small";
    }
    // Reached by a value outside the enumerators, such as one cast from an integer.
    return "dont_show";
}

void ActivitySystem::start(World& w) {
    running_ = true;
    // Repeated starts are not merged: start, start, stop leaves two entries here, one in stops_
    // and running_ false, so the two lists cannot be paired by index.
    starts_.push_back(w.time_precise());
}

void ActivitySystem::stop(World& w) {
    running_ = false;
    stops_.push_back(w.time_precise());
}

void ActivitySystem::report(World&, nlohmann::json& out) {
    out["activity_indicator"] = {{"style", activity_style_name(style_)},
                                 {"running", running_},
                                 {"starts", starts_},
                                 {"stops", stops_}};
}

void set_activity_indicator_style(World& w, ActivityStyle s) {
    if (ActivitySystem* a = w.system<ActivitySystem>()) a->set_style(s);
}

void start_activity_indicator(World& w) {
    if (ActivitySystem* a = w.system<ActivitySystem>()) a->start(w);
}

void stop_activity_indicator(World& w) {
    if (ActivitySystem* a = w.system<ActivitySystem>()) a->stop(w);
}

void register_activity(World& w) {
    if (!w.system<ActivitySystem>()) w.add_system(std::make_unique<ActivitySystem>());
}

}  // namespace dg
