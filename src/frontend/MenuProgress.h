// Progress in the menu: the best stars, best time and best score of each level on its
// mission card (level selection), and a statistics panel opened by a "STATS" button beside
// the main menu's buttons: the lifetime statistics (stats.*) and every achievement with its
// state (achievements.*), all read from the preference store (level/LevelResults.h).
//
// The panel lies over the menu like the settings panel: its retained buttons take no
// presses and the menu's back key stands aside while it is open; "BACK" (at least 44 px high
// at 1280 x 720), Escape or the pad's Start closes it. The runner adds one to every scene
// (content name "MenuProgress"); without a main menu it does nothing.
#pragma once

#include "platform/scene/component.h"

namespace dg {

class MenuProgress : public Component {
    DG_COMPONENT(MenuProgress, "MenuProgress")
public:
    bool open = false;  ///< the statistics panel is showing

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void update() override;
    void on_gui() override;

    void Open();
    void Close();

private:
    void draw_cards();
    void draw_panel();
};

}  // namespace dg
