// Ending the application on the player's request (a quit confirmation's yes button).
//
// A request is recorded (who asked, game clock, frame) and passed to World::quit(); the
// runner then stops after the frame and flushes the preferences, so nothing is lost. The
// report lists the requests under "quit_requests": [{"by", "time", "frame"}].
//
//   request_quit(world(), "MainMenu");
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/loop/system.h"

namespace dg {

struct QuitRequest {
    std::string by;  ///< content name of the behaviour that asked
    double time = 0;
    uint64_t frame = 0;
};

class QuitSystem : public System {
public:
    const char* name() const override { return "quit"; }
    void record(World& w, std::string by);
    const std::vector<QuitRequest>& requests() const { return requests_; }
    /// Adds "quit_requests".
    void report(World& w, nlohmann::json& out) override;

private:
    std::vector<QuitRequest> requests_;
};

/// Records the request (when the World has a quit system) and asks the World to end.
void request_quit(World& w, std::string by);
/// The requests so far (empty without a quit system).
const std::vector<QuitRequest>& quit_requests(World& w);

/// Adds the quit system unless the World has one.
void register_quit(World& w);

}  // namespace dg
