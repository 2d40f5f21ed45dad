/*
 * Sums milliseconds and call counts per zone name in a flat list and writes the totals as JSON.
 */
#include "platform/loop/profiler.h"

#include <nlohmann/json.hpp>

namespace dg {

void Profiler::add(const char* name, double ms) {
    // The pointer test settles a repeated literal without a strcmp; equal text at another address
    // still joins the zone.
    for (Zone& z : zones_)
        if (z.name == name || std::strcmp(z.name, name) == 0) {
            z.ms += ms;
            ++z.calls;
            return;
        }
    zones_.push_back({name, ms, 1});
}

void Profiler::report(nlohmann::json& out, uint64_t frames) const {
    nlohmann::json zones = nlohmann::json::object();
    for (const Zone& z : zones_)
        zones[z.name] = {{"ms", z.ms},
                         {"ms_per_frame", frames ? z.ms / double(frames) : 0.0},
                         {"calls", z.calls}};
    out = {{"frames", frames}, {"zones", std::move(zones)}};
}

}  // namespace dg
