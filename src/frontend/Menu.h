// Menu: the classic menu screen, drawn entirely with the immediate-mode GUI: background,
// a big play button, a column of picture buttons on the right (more apps, share, sound,
// music), a quit confirmation opened by the back key and a loading screen after play.
// Every rectangle is a fixed fraction of the screen size taken when the menu is created.
// The two switches live in the preferences as "True"/"False" under "MusicOn" (the volume
// of all sound) and "SoundOn" (only its own button's picture).
#pragma once

#include "core/MatchState.h"
#include "platform/scene/component.h"

namespace dg {

class Menu : public Component {
    DG_COMPONENT(Menu, "Menu")
public:
    TextureRef texBG;      ///< the background (designer-set)
    SoundRef buttonClick;  ///< the click, played through this object's AudioSource
    SkinRef mySkin;        ///< skin of all drawing; custom styles 0, 3, 4 and 5 are used
    ObjectRef MenuAudio;   ///< not used

    void awake() override;
    void update() override;
    void on_gui() override;

    /// The loading routine: the phone's large activity indicator, then one frame.
    Routine Load();
    /// The loading screen: LoadingTex over the screen and "Loading..." in custom style 5.
    void ShowLoading();
    /// Loads the named pictures.
    void LoadMyResources();

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;

private:
    void click();
    /// A "True"/"False" switch button: on draws `on_tex` and a press writes "False" with no
    /// click; off draws `off_tex` and a press clicks and writes "True".
    void switch_button(Rect r, const char* key, TextureRef on_tex, TextureRef off_tex);

    TextureRef mainMenuBtnBG;  ///< loaded, not drawn
    TextureRef missionBtn;     ///< the play button
    TextureRef helpBtn;        ///< loaded, not drawn
    TextureRef helpText;       ///< loaded, not drawn
    TextureRef startBtn;       ///< not used
    TextureRef instructionBG;  ///< loaded, not drawn
    TextureRef backText;       ///< not used
    TextureRef musicOnText;
    TextureRef musicOffText;
    TextureRef texShare;
    TextureRef texApp;
    TextureRef texSoundOn;
    TextureRef texSoundOff;
    TextureRef texTitle;     ///< loaded, not drawn
    TextureRef texQuit;      ///< the quit confirmation's picture
    TextureRef LoadingTex;   ///< the loading screen's picture
    bool isLoading = false;  ///< the loading screen is shown
    float SW = 0;            ///< screen width in pixels when created
    float SH = 0;            ///< screen height in pixels when created
    Rect rectTryMe;          ///< not used
    bool istexTryMe = true;  ///< not used
};

}  // namespace dg
