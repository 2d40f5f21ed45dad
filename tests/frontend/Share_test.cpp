// The share bridge behaviour: the look-up at creation, CallShare and its log lines.
#include "frontend/Share.h"

#include <gtest/gtest.h>

#include "platform/services/share.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

// The component's own title and content differ from the strings passed to CallShare, so a mix-up
// between them would show in the log.
constexpr const char* kShareScene = R"({"objects": [{"name": "Sharer", "components": [
  {"type": "Share", "title": "t", "content": "c"}]}]})";

// Copies the lines from index first onwards, so a test can take the log size before a call and
// compare just what that call wrote.
std::vector<std::string> log_from(TestWorld& t, size_t first) {
    return {t.log().begin() + long(first), t.log().end()};
}

TEST(Share, LooksUpTheBridgeAndPassesTheThreeStringsInOrder) {
    TestWorld t;
    t.load(kShareScene);
    EXPECT_EQ(t.log().back(), "sharePluginClass is not null");
    EXPECT_EQ(t.fields("Sharer", "Share")["sharePluginClass"], kShareBridgeClass);
    size_t before = t.log().size();
    Share::CallShare(t.world(), "Korvessa", "Share", "Best helli Game");
    EXPECT_EQ(
        log_from(t, before),
        (std::vector<std::string>{"share call start", "share: Korvessa | Share | Best helli Game",
                                  "share call end"}));
    ASSERT_EQ(share_calls(t.world()).size(), 1u);
    const ShareCall& c = share_calls(t.world())[0];
    EXPECT_EQ(c.headline, "Korvessa");
    EXPECT_EQ(c.subject, "Share");
    EXPECT_EQ(c.text, "Best helli Game");
}

// The handle is kept outside the scene's objects, so clearing the scene leaves it usable. Each
// newly created Share looks the bridge up again and overwrites the handle, even with none when the
// look-up fails.
TEST(Share, TheHandleOutlivesTheSceneAndALaterShareReplacesIt) {
    TestWorld t;
    t.load(kShareScene);
    t->clear_scene();
    Share::CallShare(t.world(), "a", "b", "c");
    EXPECT_EQ(share_calls(t.world()).size(), 1u) << "the handle outlives its scene";

    t.load(kShareScene);
    EXPECT_EQ(t->log().count("sharePluginClass is not null"), 2u);

    // A bridge under another class name: the next look-up finds nothing and replaces the
    // handle with none.
    share_system(t.world())->set_bridge(
        std::make_unique<DesktopShareBridge>(t.world(), "other.Bridge"));
    t.load(kShareScene);
    EXPECT_EQ(t.log().back(), "sharePluginClass is null");
    size_t before = t.log().size();
    // The handle is now none, so the call stops after its first line, although a bridge is still
    // installed under the other name.
    Share::CallShare(t.world(), "a", "b", "c");
    EXPECT_EQ(log_from(t, before), (std::vector<std::string>{"share call start"}));
}

// No Share component was ever created here, so no look-up has run; the call must return quietly
// and record nothing.
TEST(Share, WithoutAHandleOnlyTheFirstLineIsWritten) {
    TestWorld t;
    Share::CallShare(t.world(), "a", "b", "c");
    EXPECT_EQ(t.log(), (std::vector<std::string>{"share call start"}));
    EXPECT_TRUE(share_calls(t.world()).empty());
}

}  // namespace
}  // namespace dg
