/*
 * Carries a share from the game into the log, the clipboard and the report. A share is recorded
 * and logged first and only then offered to the clipboard, so a failed copy adds a second log line
 * but loses nothing. The report later reads the recorded calls back through the World's share
 * system.
 */
#include "platform/loop/world.h"
#include "platform/services/share.h"

#include <nlohmann/json.hpp>

namespace dg {

void DesktopShareBridge::share(const std::string& headline, const std::string& subject,
                               const std::string& text) {
    calls_.push_back({headline, subject, text, world_.time_precise(), world_.frame_count()});
    world_.log("share: " + headline + " | " + subject + " | " + text);
    std::string error;
    if (clipboard && !clipboard(text, error)) world_.log("share: " + error);
}

void ShareSystem::report(World& w, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (const ShareCall& c : share_calls(w))
        list.push_back({{"headline", c.headline},
                        {"subject", c.subject},
                        {"text", c.text},
                        {"time", c.time},
                        {"frame", c.frame}});
    out["shares"] = std::move(list);
}

ShareSystem* share_system(World& w) { return w.system<ShareSystem>(); }

// Falls back to one static empty list when there is no system or its bridge is another type, so
// the returned reference is valid either way.
const std::vector<ShareCall>& share_calls(World& w) {
    static const std::vector<ShareCall> none;
    ShareSystem* s = share_system(w);
    auto* d = s ? dynamic_cast<DesktopShareBridge*>(s->bridge()) : nullptr;
    return d ? d->calls() : none;
}

void register_share(World& w) {
    if (share_system(w)) return;
    auto* s = w.add_system(std::make_unique<ShareSystem>());
    s->set_bridge(std::make_unique<DesktopShareBridge>(w));
}

}  // namespace dg
