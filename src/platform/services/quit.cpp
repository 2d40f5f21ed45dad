/*
 * Keeps the list of quit requests for the report and passes each one on to the World. Recording
 * depends on register_quit having run; the quit itself does not.
 */
#include "platform/loop/world.h"
#include "platform/services/quit.h"

#include <nlohmann/json.hpp>

namespace dg {

void QuitSystem::record(World& w, std::string by) {
    requests_.push_back({std::move(by), w.time_precise(), w.frame_count()});
}

void QuitSystem::report(World&, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (const QuitRequest& q : requests_)
        list.push_back({{"by", q.by}, {"time", q.time}, {"frame", q.frame}});
    out["quit_requests"] = std::move(list);
}

void request_quit(World& w, std::string by) {
    // Recorded before the World is asked to end; without a quit system the request goes unrecorded
    // but w.quit() still runs.
    if (QuitSystem* q = w.system<QuitSystem>()) q->record(w, std::move(by));
    w.quit();
}

const std::vector<QuitRequest>& quit_requests(World& w) {
    static const std::vector<QuitRequest> none;
    QuitSystem* q = w.system<QuitSystem>();
    return q ? q->requests() : none;
}

void register_quit(World& w) {
    if (!w.system<QuitSystem>()) w.add_system(std::make_unique<QuitSystem>());
}

}  // namespace dg
