// The advertising service: requests for adverts at fixed moments of the game.
//
// The game reaches one shared instance through its World (adverts(world())); without an
// instance, requests are skipped. The game passes nothing, never waits for an advert and
// reads no result. The desktop service records each request (kind, game clock, frame),
// writes one log line ("advert: interstitial") and shows nothing; the report lists the
// records under "adverts": [{"kind", "time", "frame"}].
//
//   if (AdService* ads = adverts(world())) ads->interstitial_admob_first();
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/loop/system.h"

namespace dg {

enum class AdKind { SmartBanner, Interstitial, InterstitialAdMobFirst };

/// "smart_banner", "interstitial", "interstitial_admob_first".
const char* ad_kind_name(AdKind k);

/// What the game can ask of an advertising network.
class AdService {
public:
    virtual ~AdService() = default;
    /// Shows a banner sized to the screen.
    virtual void smart_banner() = 0;
    /// Shows a full-screen advert.
    virtual void interstitial() = 0;
    /// Shows a full-screen advert, asking the AdMob network first.
    virtual void interstitial_admob_first() = 0;
};

/// One request as the desktop service saw it.
struct AdRequest {
    AdKind kind;
    double time = 0;     ///< game clock of the request
    uint64_t frame = 0;  ///< frame of the request
};

/// The desktop service: records and logs each request, shows nothing.
class RecordingAdService : public AdService {
public:
    explicit RecordingAdService(World& w) : world_(w) {}
    void smart_banner() override { record(AdKind::SmartBanner); }
    void interstitial() override { record(AdKind::Interstitial); }
    void interstitial_admob_first() override { record(AdKind::InterstitialAdMobFirst); }

    const std::vector<AdRequest>& requests() const { return requests_; }
    size_t count(AdKind k) const;

private:
    void record(AdKind k);
    World& world_;
    std::vector<AdRequest> requests_;
};

/// Holds the World's one advertising service (or none).
class AdvertSystem : public System {
public:
    const char* name() const override { return "adverts"; }
    /// Replaces the service; nullptr removes it (requests are then skipped).
    void set_service(std::unique_ptr<AdService> s) { service_ = std::move(s); }
    AdService* service() const { return service_.get(); }
    /// Adds "adverts": the recorded requests (empty when the service does not record).
    void report(World& w, nlohmann::json& out) override;

private:
    std::unique_ptr<AdService> service_;
};

/// The World's advertising service, nullptr when there is none.
AdService* adverts(World& w);
/// The recording service's requests, empty when the service is not the recording one.
const std::vector<AdRequest>& advert_requests(World& w);

/// Adds the advert system with the desktop (recording) service.
void register_adverts(World& w);

}  // namespace dg
