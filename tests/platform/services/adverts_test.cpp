// The advertising service: requests recorded with their moment, or skipped without one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/services/adverts.h"
#include "support/test_world.h"

namespace dg {
namespace {

/// Asks for an advert when enabled, as the panels' advert behaviours do.
class AdProbe : public Component {
    DG_COMPONENT(AdProbe, "AdProbe")
public:
    void on_enable() override {
        if (AdService* ads = adverts(world())) ads->interstitial_admob_first();
    }
};

TEST(Adverts, RequestsAreRecordedLoggedAndReported) {
    test::TestWorld t;
    ObjectRef panel = t->create_object("Pause");
    panel->set_active(false);
    panel->add_component<AdProbe>();
    t.step(30);
    for (int i = 0; i < 3; ++i) {  // three showings, three requests
        panel->set_active(true);
        t.step(1);
        panel->set_active(false);
        t.step(1);
    }
    adverts(t.world())->smart_banner();
    adverts(t.world())->interstitial();

    const auto& req = advert_requests(t.world());
    ASSERT_EQ(req.size(), 5u);
    EXPECT_EQ(req[0].kind, AdKind::InterstitialAdMobFirst);
    EXPECT_EQ(req[0].frame, 30u);  // activated between frames 30 and 31, before the step
    EXPECT_NEAR(req[0].time, 30.0 / 60, 1e-6);
    EXPECT_EQ(req[2].frame, 34u);
    EXPECT_EQ(req[3].kind, AdKind::SmartBanner);
    EXPECT_EQ(req[4].kind, AdKind::Interstitial);
    EXPECT_EQ(t->log().count("advert: interstitial_admob_first"), 3u);

    nlohmann::json r;
    t->system<AdvertSystem>()->report(t.world(), r);
    ASSERT_EQ(r["adverts"].size(), 5u);
    EXPECT_EQ(r["adverts"][0]["kind"], "interstitial_admob_first");
    EXPECT_EQ(r["adverts"][0]["frame"], 30);
    EXPECT_EQ(r["adverts"][3]["kind"], "smart_banner");
}

TEST(Adverts, WithoutAnInstanceRequestsAreSkipped) {
    test::TestWorld t;
    t->system<AdvertSystem>()->set_service(nullptr);
    t->create_object("Pause")->add_component<AdProbe>();
    t.step(3);
    EXPECT_EQ(adverts(t.world()), nullptr);
    EXPECT_TRUE(advert_requests(t.world()).empty());
    nlohmann::json r;
    t->system<AdvertSystem>()->report(t.world(), r);
    EXPECT_EQ(r["adverts"], nlohmann::json::array());

    World bare;  // no advert system at all
    EXPECT_EQ(adverts(bare), nullptr);
}

}  // namespace
}  // namespace dg
