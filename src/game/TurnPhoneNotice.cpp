/*
 * Builds a full-screen notice as a child object on waking, then shows or hides that child on each
 * update from the platform and the screen's shape.
 */
#include "game/TurnPhoneNotice.h"

#include "platform/gui/ui.h"
#include "platform/loop/world.h"

namespace dg {

void TurnPhoneNotice::awake() {
    World& w = world();
    notice_ = w.create_object("Notice", object().ref());
    SceneObject& n = *notice_;
    n.add_component<Canvas>()->sortOrder = 1000;  // above every panel of the game
    n.add_component<UIRect>()->rect = {0, 0, 1280, 720};
    n.add_component<Image>()->color = {0.04f, 0.05f, 0.04f, 1};
    n.add_component<Button>();  // takes the taps meant for what is underneath
    ObjectRef words = w.create_object("Message", notice_);
    words->add_component<UIRect>()->rect = {80, 260, 1120, 200};
    Text* t = words->add_component<Text>();
    t->text = message;
    t->fontSize = 30;
    t->color = {0.9f, 0.88f, 0.78f, 1};
    t->alignment = TextAnchor::MiddleCenter;
    // Settled here already, so the notice does not wait for the first update to get its right
    // state.
    show_if_portrait();
}

void TurnPhoneNotice::update() { show_if_portrait(); }

void TurnPhoneNotice::show_if_portrait() {
    const World& w = world();
    // The comparison is strict, so a square screen counts as landscape.
    bool portrait = w.platform() == Platform::Mobile && w.screen_height() > w.screen_width();
    // Only the child is switched; this component's own object stays active and can bring the
    // notice back.
    if (notice_ && notice_->active_self() != portrait) notice_->set_active(portrait);
}

}  // namespace dg
