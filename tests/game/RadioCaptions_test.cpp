/*
 * Puts a caption into the audio system's play log, steps, and searches the GUI draw list for it.
 * The checks share one world and build on each other: a stopped clock hides the caption, a second
 * scene does not inherit it, and a new call shows there until its time is up.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/gui/gui_system.h"
#include "support/test_world.h"

using namespace dg;

namespace {

bool caption_drawn(test::TestWorld& t) {
    for (const auto& cmd : t->system<GuiSystem>()->draw_list())
        if (cmd.text == "\"Enemy down\"") return true;
    return false;
}

const char* kScene = R"({"objects": [{"name": "Captions", "components": [{"type": "RadioCaptions"}]}]})";

}  // namespace

TEST(RadioCaptions, ACaptionShowsWhileTimeRunsAndStaysInItsScene) {
    test::TestWorld t;
    t.load(kScene);
    t.step();
    t->system<AudioSystem>()->play_log().note_caption("Enemy down");
    t.step();
    EXPECT_TRUE(caption_drawn(t));
    t->set_time_scale(0);
    t.step();
    EXPECT_FALSE(caption_drawn(t)) << "nothing over the pause or result panels";
    t->set_time_scale(1);
    t.step();
    EXPECT_TRUE(caption_drawn(t));
    // The next scene gets its own captions (the runner adds them); the call was the last one's.
    t.find("Captions")->set_active(false);
    t.load(kScene);
    t.step();
    EXPECT_FALSE(caption_drawn(t));
    // Lets the first call's time run out, so the caption seen next comes from the new call.
    t.run_for(3.0f);
    t->system<AudioSystem>()->play_log().note_caption("Enemy down");
    t.step();
    EXPECT_TRUE(caption_drawn(t)) << "a call of this scene shows";
    t.run_for(3.0f);
    EXPECT_FALSE(caption_drawn(t)) << "gone after its seconds";
}
