// The front end's platform services: browser, share bridge, activity indicator and quit
// requests, with their report sections.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/services/activity.h"
#include "platform/services/browser.h"
#include "platform/services/quit.h"
#include "platform/services/share.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

// Lets every system of the world write its section into one JSON object, so a test can pick out a
// section by key.
nlohmann::json report_of(World& w) {
    nlohmann::json r;
    for (const auto& s : w.systems()) s->report(w, r);
    return r;
}

/// A backend that says no, as a desktop without a browser would.
class RefusingBrowser : public BrowserBackend {
public:
    // The backend itself is handed over to the browser system, so the list of addresses lives with
    // the test, which must keep it alive while pages are opened.
    std::vector<std::string>* seen;
    explicit RefusingBrowser(std::vector<std::string>* s) : seen(s) {}
    bool open(const std::string& url, std::string& error) override {
        seen->push_back(url);
        error = "no browser";
        return false;
    }
};

TEST(BrowserService, OpensOnlyTheTwoPagesFromTheSettingsAndRecordsEach) {
    TestWorld t;
    // One step first, so the recorded frame is 1 and not a default zero.
    t.step();
    open_web_page(t.world(), WebPage::Store);
    BrowserSystem* b = t->system<BrowserSystem>();
    b->settings().developer_url = "https://example.org/dev";
    std::vector<std::string> seen;
    // Swapped in after the store page was opened, so seen holds the developer page alone while the
    // report holds both. The refused request is recorded too.
    b->set_backend(std::make_unique<RefusingBrowser>(&seen));
    open_web_page(t.world(), WebPage::DeveloperPage);

    EXPECT_EQ(seen, (std::vector<std::string>{"https://example.org/dev"}));
    EXPECT_EQ(t.log().back(), "browser: no browser") << "a refusal is one line, not a failure";
    nlohmann::json r = report_of(t.world())["opened_urls"];
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["page"], "store");
    EXPECT_EQ(r[0]["url"], "https://example.com/doorgunner/store");
    EXPECT_EQ(r[0]["frame"], 1);
    EXPECT_EQ(r[1]["page"], "developer_page");
    EXPECT_EQ(r[1]["url"], "https://example.org/dev");
}

TEST(ShareService, LooksUpByClassNameAndRecordsCalls) {
    TestWorld t;
    ShareSystem* s = share_system(t.world());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->find_class("com.doorgunner.ShareBridge"), s->bridge());
    EXPECT_EQ(s->find_class("com.other.Share"), nullptr);

    // The clipboard hook belongs to the desktop bridge and not to the interface, hence the cast.
    // Replacing the hook keeps the test off the machine's real clipboard.
    auto* d = dynamic_cast<DesktopShareBridge*>(s->bridge());
    ASSERT_TRUE(d);
    std::string clipboard;
    d->clipboard = [&](const std::string& text, std::string&) {
        clipboard = text;
        return true;
    };
    s->set_held_class(d);
    d->share("Head", "Subj", "Body");
    // Only the text goes to the clipboard, while the log line and the report carry all three
    // parts.
    EXPECT_EQ(clipboard, "Body");
    EXPECT_EQ(t.log().back(), "share: Head | Subj | Body");
    nlohmann::json r = report_of(t.world())["shares"];
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["headline"], "Head");
    EXPECT_EQ(r[0]["subject"], "Subj");
    EXPECT_EQ(r[0]["text"], "Body");

    d->clipboard = [](const std::string&, std::string& error) {
        error = "no clipboard";
        return false;
    };
    d->share("a", "b", "c");
    // When the hook fails, its error text becomes the last log line.
    EXPECT_EQ(t.log().back(), "share: no clipboard");

    // Removing the bridge also empties the report's section, although shares had been made through
    // it.
    s->set_bridge(nullptr);
    EXPECT_EQ(s->held_class(), nullptr) << "a replaced bridge drops the kept handle";
    EXPECT_TRUE(report_of(t.world())["shares"].empty());
}

TEST(ActivityAndQuit, RecordWhatTheGameAskedFor) {
    TestWorld t;
    t.step(3);
    set_activity_indicator_style(t.world(), ActivityStyle::Large);
    start_activity_indicator(t.world());
    EXPECT_FALSE(t->quit_requested());
    request_quit(t.world(), "MainMenu");
    // The request shows at once, without a step in between.
    EXPECT_TRUE(t->quit_requested());

    nlohmann::json r = report_of(t.world());
    EXPECT_EQ(r["activity_indicator"]["style"], "large");
    EXPECT_EQ(r["activity_indicator"]["running"], true);
    EXPECT_EQ(r["activity_indicator"]["starts"].size(), 1u);
    ASSERT_EQ(r["quit_requests"].size(), 1u);
    EXPECT_EQ(r["quit_requests"][0]["by"], "MainMenu");
    // The frame is the number of steps finished when the request came, here 3.
    EXPECT_EQ(r["quit_requests"][0]["frame"], 3);

    stop_activity_indicator(t.world());
    EXPECT_FALSE(t->system<ActivitySystem>()->running());
}

}  // namespace
}  // namespace dg
