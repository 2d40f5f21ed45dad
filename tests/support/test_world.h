// The headless test world: a World with every type registered, scenes built from JSON
// strings, frames stepped at a chosen frame time, input injected between frames.
//
// With DG_TEST_STORED_DEFAULTS=1 in the environment every test world, and every run of the
// binary through run_binary(), starts with each player setting ("settings.*") stored at
// its default value, as after a press of DEFAULTS in the settings panel. The suite's
// "StoredDefaults" runs use it to show that the game's own rules pass unchanged when the
// settings are present at their defaults, not only when they are absent.
//
//   TestWorld t;
//   t.load(R"({"objects": [{"name": "A", "components": [{"type": "rotate"}]}]})");
//   t.step(60);
//   EXPECT_EQ(t.log().back(), "Shake Camera");
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/setup.h"
#include "platform/loop/world.h"

namespace dg::test {

/// The checkout's content folder.
std::string content_dir();

class TestWorld {
public:
    /// Starts from a fresh match state (as a new process would) and in-memory preferences.
    explicit TestWorld(WorldOptions o = default_options());
    static WorldOptions default_options();

    World& world() { return *world_; }
    World* operator->() { return world_.get(); }

    /// Loads a scene from a JSON string into the current scene; fails the test on error.
    void load(const std::string& scene_json);
    /// Same, but returns the error instead of failing (for bad-content tests).
    std::string try_load(const std::string& scene_json);
    /// Loads scene `index` of the content folder.
    void load_scene(int index);

    /// Runs `n` frames of `dt` real seconds; `feed` writes each frame's input.
    void step(int n = 1, float dt = 1.0f / 60.0f,
              const std::function<void(InputState&)>& feed = nullptr);
    /// Runs frames of `dt` until `seconds` of real time have passed.
    void run_for(float seconds, float dt = 1.0f / 60.0f);
    /// One frame with this input.
    void step_input(const std::function<void(InputState&)>& feed, float dt = 1.0f / 60.0f) {
        step(1, dt, feed);
    }

    ObjectRef find(const std::string& name) { return world_->find(name); }
    ObjectRef path(const std::string& p) { return world_->find_path(p); }
    const std::vector<std::string>& log() const { return world_->log().lines(); }
    /// The fields of the first component of `type` on the object at `path`, as JSON.
    nlohmann::json fields(const std::string& path, const std::string& type);

private:
    std::unique_ptr<World> world_;
};

/// Result of running the real binary.
struct BinaryRun {
    int exit_code = -1;
    std::string out;     ///< stdout
    std::string err;     ///< stderr
    nlohmann::json report;  ///< parsed --report file (null when absent or unreadable)
};

/// Runs build/doorgunner with `args` (a --report file is added when `want_report`), with an
/// optional script text written to a temporary file and passed as --script. With
/// DG_TEST_STORED_DEFAULTS=1 the settings a test's preference file lacks are added to it at
/// their defaults first.
BinaryRun run_binary(const std::vector<std::string>& args, const std::string& script = "",
                     bool want_report = true);

/// A fresh temporary directory for one test.
std::string temp_dir(const std::string& name);
/// The whole file as bytes; empty when it cannot be read.
std::string slurp(const std::string& path);

/// The fields of the first component of `type` on the object at `path` in one of a report's
/// "snapshots"; null when there is no such object or component.
nlohmann::json snapshot_fields(const nlohmann::json& snapshot, const std::string& path,
                               const std::string& type);

}  // namespace dg::test
