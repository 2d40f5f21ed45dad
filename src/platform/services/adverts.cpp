/*
 * Turns advert requests into timed records and a report list. A request goes to the service held
 * by the World's advert system; the recording service stamps it with clock and frame, and the
 * report reads the records back through advert_requests. register_adverts has to run first, or
 * adverts() gives nullptr.
 */
#include "platform/loop/world.h"
#include "platform/services/adverts.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace dg {

const char* ad_kind_name(AdKind k) {
    switch (k) {
        case AdKind::SmartBanner: return "smart_banner";
        case AdKind::Interstitial: return "interstitial";
        case AdKind::InterstitialAdMobFirst: return "interstitial_admob_first";
    }
    return "interstitial";
}

void RecordingAdService::record(AdKind k) {
    requests_.push_back({k, world_.time_precise(), world_.frame_count()});
    world_.log(std::string("advert: ") + ad_kind_name(k));
}

size_t RecordingAdService::count(AdKind k) const {
    return size_t(std::count_if(requests_.begin(), requests_.end(),
                                [k](const AdRequest& r) { return r.kind == k; }));
}

void AdvertSystem::report(World& w, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (const AdRequest& r : advert_requests(w))
        list.push_back({{"kind", ad_kind_name(r.kind)}, {"time", r.time}, {"frame", r.frame}});
    out["adverts"] = std::move(list);
}

AdService* adverts(World& w) {
    AdvertSystem* s = w.system<AdvertSystem>();
    return s ? s->service() : nullptr;
}

const std::vector<AdRequest>& advert_requests(World& w) {
    // Static, so the returned reference stays valid after the call when there are no records to
    // point to.
    static const std::vector<AdRequest> none;
    // A dynamic_cast of nullptr gives nullptr, so a missing system, a missing service and a
    // service of another type all end in the empty list.
    auto* rec = dynamic_cast<RecordingAdService*>(adverts(w));
    return rec ? rec->requests() : none;
}

void register_adverts(World& w) {
    // Leaves an existing system as it is, with its service and the records made so far.
    if (w.system<AdvertSystem>()) return;
    auto* s = w.add_system(std::make_unique<AdvertSystem>());
    s->set_service(std::make_unique<RecordingAdService>(w));
}

}  // namespace dg
