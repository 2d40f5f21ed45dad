// MainMenu: runs the menu scene built with the retained UI (main panel, level selection,
// quit confirmation, loading panel). It restores the sound switch, opens the level buttons
// up to the newest unlocked level, answers the back key, records the chosen level for the
// level scene and loads it. A won level's next-level button sends the player back here
// with GameInner::isnext set, and the menu then opens on level selection. When the saved
// progress was reset or could not be read at start, a notice across the top of the screen
// names the file that is kept, so the player knows where the old progress went.
#pragma once

#include <string>
#include <vector>

#include "core/MatchState.h"
#include "platform/gui/ui.h"
#include "platform/scene/component.h"

namespace dg {

class MainMenu final : public Component {
    DG_COMPONENT(MainMenu, "MainMenu")
public:
    ObjectRef QuitePanel;      ///< the quit confirmation
    ObjectRef mainmenuo;       ///< the main panel
    ObjectRef levelselection;  ///< the level-select panel
    ObjectRef Loading;         ///< the loading panel
    /// The level buttons; element i is level i + 1. Each carries a Button and has as its
    /// first child a marker with an Image and a Button of its own.
    std::vector<ObjectRef> Buttons;
    /// Index of the newest unlocked level button, read at creation.
    int unlockedLevels = 0;
    TextureRef soundon;   ///< the sound switch's picture while sound is on
    TextureRef soundoff;  ///< ... and while it is off
    Ref<Button> sound;    ///< the sound switch

    void awake() override;
    void update() override;
    void on_gui() override;

    // ---- button bindings ----
    void PlayButton();
    void BackButton();
    void Lvl_Back();
    void Levelone();
    void LevelTwo();
    void LevelThree();
    void LevelFour();
    /// Records level `num` and shows the loading panel; the panel's loading bar moves on.
    void SelectedLevel(int num);
    void SoundButton();
    void Quit();
    void YesButton();
    void NoButton();
    void Rateus();
    void MoreButton();
    void ShowInterstitial() {}
    void ShowBanner() {}
    void HideBanner() {}

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;

private:
    void choose_level(int level);
    void show_sound(bool on);

    bool mainMenu = false;  ///< the main panel is the one in front
    bool isquite = false;   ///< the player declined quitting
    bool issound = false;   ///< sound is switched off
    std::string saveNotice; ///< the store's line about progress it could not read, or empty
};

}  // namespace dg
