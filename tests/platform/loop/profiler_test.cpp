// Profiling zones: one per frame phase and per system, summed over the run; off by default.
#include "platform/loop/profiler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/test_world.h"

namespace dg {
namespace {

TEST(Profiler, ZonesPerPhaseAndSystemOnlyWhenSwitchedOn) {
    test::TestWorld t;
    t.load(R"({"objects": [{"name": "A", "components": [{"type": "rotate"}]}]})");
    // These ten frames run with profiling off and must leave no zones, so the call counts below
    // cover only the thirty frames after the switch.
    t.step(10);
    EXPECT_TRUE(t->profiler().zones().empty()) << "off by default";

    t->profiler().set_enabled(true);
    t.step(30);
    nlohmann::json out;
    t->profiler().report(out, 30);
    EXPECT_EQ(out["frames"], 30);
    const nlohmann::json& zones = out["zones"];
    for (const char* phase : {"start steps", "updates", "calls", "routines", "late updates",
                              "end of frame"}) {
        // ASSERT stops here because reading a missing key through a const json reference is
        // undefined in nlohmann::json.
        ASSERT_TRUE(zones.contains(phase)) << phase;
        EXPECT_EQ(zones[phase]["calls"], 30) << phase;
        EXPECT_GE(zones[phase]["ms"].get<double>(), 0.0) << phase;
    }
    // Zones are keyed by system name in the same object as the phases.
    for (const auto& s : t->systems()) EXPECT_TRUE(zones.contains(s->name())) << s->name();
    // For example, 6 ms over 30 frames must read 0.2.
    EXPECT_NEAR(zones["updates"]["ms_per_frame"].get<double>(),
                zones["updates"]["ms"].get<double>() / 30, 1e-9);
}

}  // namespace
}  // namespace dg
