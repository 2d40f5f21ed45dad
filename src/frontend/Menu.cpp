/*
 * Draws the menu anew on each GUI pass and acts on presses in that same pass. Creation fixes the
 * layout unit, settles both switches in the preferences and loads the pictures. After that on_gui
 * shows one of three screens, tested in this order: loading, quit confirmation, menu. The quit
 * flag sits in the match state, where update flips it on the back key and on_gui reads it. The
 * switch buttons just write preferences, and update turns the music one into the volume.
 */
#include "frontend/Menu.h"

#include <string>

#include "core/PrefKeys.h"
#include "frontend/Share.h"
#include "platform/audio/audio_scene.h"
#include "platform/gui/imgui.h"
#include "platform/loop/world.h"
#include "platform/services/activity.h"
#include "platform/services/browser.h"
#include "platform/services/quit.h"

namespace dg {

void Menu::fields(FieldVisitor& v) {
    DG_FIELD(v, mainMenuBtnBG, kPrivate);
    DG_FIELD(v, missionBtn, kPrivate);
    DG_FIELD(v, helpBtn, kPrivate);
    DG_FIELD(v, helpText, kPrivate);
    DG_FIELD(v, startBtn, kPrivate);
    DG_FIELD(v, instructionBG, kPrivate);
    DG_FIELD(v, backText, kPrivate);
    DG_FIELD(v, musicOnText, kPrivate);
    DG_FIELD(v, musicOffText, kPrivate);
    DG_FIELD(v, texShare, kPrivate);
    DG_FIELD(v, texApp, kPrivate);
    DG_FIELD(v, texSoundOn, kPrivate);
    DG_FIELD(v, texSoundOff, kPrivate);
    DG_FIELD(v, texTitle, kPrivate);
    DG_FIELD(v, texBG);
    DG_FIELD(v, texQuit, kPrivate);
    DG_FIELD(v, LoadingTex, kPrivate);
    DG_FIELD(v, isLoading, kPrivate);
    DG_FIELD(v, buttonClick);
    // The quit flag belongs to the match state, so it is visited there by name and not as a
    // member.
    v.field("isQuit", match(world()).isQuit, kStatic);
    DG_FIELD(v, mySkin);
    DG_FIELD(v, SW, kPrivate);
    DG_FIELD(v, SH, kPrivate);
    DG_FIELD(v, rectTryMe, kPrivate);
    DG_FIELD(v, istexTryMe, kPrivate);
    DG_FIELD(v, MenuAudio);
    // Handles of the phone's Java side that this menu never uses; none on the desktop.
    std::string pluginClass, jObject;
    // Both strings are locals, so nothing a visitor puts into them outlives this call.
    DG_FIELD(v, pluginClass, kStatic | kPrivate);
    DG_FIELD(v, jObject, kStatic | kPrivate);
}

const MethodTable* Menu::methods() const {
    static const MethodTable t{DG_METHOD(Menu, Load), DG_METHOD(Menu, ShowLoading),
                               DG_METHOD(Menu, LoadMyResources)};
    return &t;
}

void Menu::awake() {
    // The layout unit is the screen as it is now; a later change of size moves nothing.
    SW = float(world().screen_width());
    SH = float(world().screen_height());
    rectTryMe = {0, SH - 0.256f * SH, 0.256f * SH, 0.256f * SH};
    istexTryMe = true;

    // Anything but "False" (a missing key included) becomes "True".
    Prefs& p = world().prefs();
    for (const char* key : {prefkeys::MusicOn, prefkeys::SoundOn}) {
        // From here on each key holds one of two exact strings, which update and switch_button
        // compare against.
        p.set_string(key, p.get_string(key) == "False" ? "False" : "True");
        p.flush();
    }
    LoadMyResources();
}

void Menu::LoadMyResources() {
    Resources& r = world().resources();
    // Pictures are looked up by these names, which need not resemble the fields: missionBtn takes
    // "Play_Btn". A renamed picture has to be renamed here as well.
    auto load = [&r](TextureRef& into, const char* name) { into.tex = r.texture(name); };
    load(mainMenuBtnBG, "buttonsBg");
    load(missionBtn, "Play_Btn");
    load(helpBtn, "helpBtn");
    load(helpText, "HelpScreen");
    load(instructionBG, "instructionBG");
    load(musicOnText, "Music_On_Btn");
    load(musicOffText, "Music_Off_Btn");
    load(texShare, "Share_Btn");
    load(texApp, "more_apps_btn");
    load(texSoundOn, "Sound_On_Btn");
    load(texSoundOff, "Sound_Off_Btn");
    load(texTitle, "texTitle");
    load(texQuit, "texQuit");
    load(LoadingTex, "loadingTex");
}

void Menu::update() {
    if (world().input().key_down("escape")) {
        // Held by reference, so the flip lands in the match state that on_gui reads. A second
        // press closes the confirmation again.
        bool& quit = match(world()).isQuit;
        quit = !quit;
    }
    // Read on each frame, so a press on the music switch takes effect at the next update without a
    // direct call. A string other than these two leaves the volume as it is.
    const std::string music = world().prefs().get_string(prefkeys::MusicOn);
    if (music == "True")
        set_listener_volume(world(), 1);
    else if (music == "False")
        set_listener_volume(world(), 0);
}

void Menu::click() {
    // An object without an AudioSource stays silent.
    if (AudioSource* s = object().get_component<AudioSource>()) s->play_one_shot(buttonClick, 2);
}

void Menu::ShowLoading() {
    Gui& g = gui(world());
    g.draw_texture({0, 0, SW, SH}, LoadingTex.tex);
    // Centred by taking half the label's size from the middle of the screen. At 1280 x 720 this
    // gives x 384, y 252, width 512 and height 216.
    g.label({0.5f * SW - 0.5f * 0.4f * SW, 0.5f * SH - 0.5f * 0.3f * SH, 0.4f * SW, 0.3f * SH},
            "Loading...", g.custom_style(5));
}

// Requests no scene itself; on_gui does that right after starting this routine.
Routine Menu::Load() {
    set_activity_indicator_style(world(), ActivityStyle::Large);
    start_activity_indicator(world());
    co_await wait_seconds(0);
}

void Menu::switch_button(Rect r, const char* key, TextureRef on_tex, TextureRef off_tex) {
    Gui& g = gui(world());
    Prefs& p = world().prefs();
    // Any value but "True" is drawn as off, and a press then writes "True".
    if (p.get_string(key) == "True") {
        // Switching off makes no click.
        if (g.button(r, on_tex.tex, g.custom_style(0))) {
            p.set_string(key, "False");
            p.flush();
        }
    } else if (g.button(r, off_tex.tex, g.custom_style(0))) {
        click();
        p.set_string(key, "True");
        p.flush();
    }
}

void Menu::on_gui() {
    Gui& g = gui(world());
    // Set before anything is drawn, because the custom styles below are taken from this skin by
    // number.
    g.set_skin(mySkin);
    // Returning here leaves the play button undrawn, so it cannot be pressed a second time while
    // the scene loads.
    if (isLoading) {
        ShowLoading();
        return;
    }
    g.draw_texture({0, 0, SW, SH}, texBG.tex);

    if (match(world()).isQuit) {
        g.draw_texture(
            {0.5f * SW - 0.7f * 0.5f * SW, 0.5f * SH - 0.5f * 0.5f * SH, 0.7f * SW, 0.5f * SH},
            texQuit.tex);
        // The two buttons have no text and lie over the picture, so they must match where it shows
        // its answers. At 1280 x 720 both are 180 x 72 at y 417.6, quitting at x 332.8 and staying
        // at x 761.6.
        const float y = 0.3f * SH + 0.28f * SH;
        if (g.button({0.26f * SW, y, 0.25f * SH, 0.1f * SH}, "", g.custom_style(4)))
            request_quit(world(), kTypeName);
        if (g.button({0.26f * SW + 0.335f * SW, y, 0.25f * SH, 0.1f * SH}, "", g.custom_style(3)))
            match(world()).isQuit = false;
        // Ends the pass, so the menu's own buttons are neither drawn nor pressable under the
        // confirmation.
        return;
    }

    // Play: sized by the screen height only, so it is square.
    if (g.button({0.362f * SW, 0.28f * SH, 0.4f * SH, 0.4f * SH}, missionBtn.tex,
                 g.custom_style(0))) {
        click();
        start_routine(Load());
        // Makes the following GUI passes draw the loading screen alone; the current pass still
        // draws the buttons below.
        isLoading = true;
        world().load_scene(1);
    }
    // The right-hand column is 0.4 SW wide from 0.69 SW: it runs past the screen's edge.
    if (g.button({0.69f * SW, 0.21f * SH, 0.4f * SW, 0.099f * SH}, texApp.tex, g.custom_style(0))) {
        click();
        // In the editor a press gives the click but opens no page.
        if (world().platform() != Platform::Editor) open_web_page(world(), WebPage::DeveloperPage);
    }
    if (g.button({0.69f * SW, 0.335f * SH, 0.4f * SW, 0.099f * SH}, texShare.tex,
                 g.custom_style(0))) {
        click();
        Share::CallShare(world(), "Korvessa", "Share", "Best helli Game");
    }
    switch_button({0.69f * SW, 0.47f * SH, 0.4f * SW, 0.098f * SH}, prefkeys::SoundOn, texSoundOn,
                  texSoundOff);
    switch_button({0.69f * SW, 0.595f * SH, 0.4f * SW, 0.099f * SH}, prefkeys::MusicOn, musicOnText,
                  musicOffText);
}

}  // namespace dg
