/*
 * Switches the menu's panels on and off and keeps the few values behind them. Creation picks the
 * panel in front from the match state's isnext flag, restores the sound switch and opens the level
 * buttons. After that the button methods and the back key move between panels. A chosen level is
 * put into the match state before the next scene is asked for, so the choice is there when that
 * scene starts. Preferences supply the sound switch and the unlocked level; of the two, only the
 * sound switch is written here.
 */
#include "frontend/MainMenu.h"

#include <algorithm>

#include "core/PrefKeys.h"
#include "core/Controls.h"
#include "platform/gui/imgui.h"
#include "platform/audio/audio_scene.h"
#include "platform/loop/world.h"
#include "platform/services/browser.h"
#include "platform/services/quit.h"

namespace dg {

namespace {
// An empty reference is skipped, so a scene without one of the panels still runs.
void set_shown(ObjectRef o, bool on) {
    if (SceneObject* s = o.get()) s->set_active(on);
}
// An empty reference counts as hidden, so the back key treats a missing panel as closed.
bool is_shown(ObjectRef o) {
    SceneObject* s = o.get();
    return s && s->active_self();
}
}  // namespace

void MainMenu::fields(FieldVisitor& v) {
    // The value lives in the match state and not in this component, so it is named by hand instead
    // of through DG_FIELD.
    v.field("Levelselected", match(world()).Levelselected, kStatic);
    DG_FIELD(v, QuitePanel);
    DG_FIELD(v, mainmenuo);
    DG_FIELD(v, levelselection);
    DG_FIELD(v, Loading);
    DG_FIELD(v, Buttons);
    DG_FIELD(v, unlockedLevels);
    DG_FIELD(v, mainMenu, kPrivate);
    DG_FIELD(v, isquite, kPrivate);
    DG_FIELD(v, soundon);
    DG_FIELD(v, soundoff);
    DG_FIELD(v, sound);
    DG_FIELD(v, issound, kPrivate);
    DG_FIELD(v, saveNotice, kPrivate);
}

const MethodTable* MainMenu::methods() const {
    static const MethodTable t{
        DG_METHOD(MainMenu, PlayButton),       DG_METHOD(MainMenu, BackButton),
        DG_METHOD(MainMenu, Lvl_Back),         DG_METHOD(MainMenu, Levelone),
        DG_METHOD(MainMenu, LevelTwo),         DG_METHOD(MainMenu, LevelThree),
        DG_METHOD(MainMenu, LevelFour),        DG_METHOD(MainMenu, SelectedLevel),
        DG_METHOD(MainMenu, SoundButton),      DG_METHOD(MainMenu, Quit),
        DG_METHOD(MainMenu, YesButton),        DG_METHOD(MainMenu, NoButton),
        DG_METHOD(MainMenu, Rateus),           DG_METHOD(MainMenu, MoreButton),
        DG_METHOD(MainMenu, ShowInterstitial), DG_METHOD(MainMenu, ShowBanner),
        DG_METHOD(MainMenu, HideBanner),
    };
    return &t;
}

void MainMenu::show_sound(bool on) {
    // With no button or no image just the picture is left alone; the callers switch the audio
    // themselves.
    if (Button* b = sound.get())
        if (Image* img = b->image()) img->sprite = on ? soundon : soundoff;
}

void MainMenu::awake() {
    world().set_time_scale(1);
    // With isnext set, mainMenu becomes false and level selection opens in place of the main
    // panel.
    mainMenu = !match(world()).isnext;
    set_shown(levelselection, !mainMenu);
    set_shown(mainmenuo, mainMenu);
    set_shown(QuitePanel, false);
    set_shown(Loading, false);

    // Restores the switch; nothing is written here. No key means sound on.
    Prefs& p = world().prefs();
    const bool on = !p.has_key(prefkeys::Sound) || p.get_int(prefkeys::Sound) == 1;
    show_sound(on);
    set_audio_paused(world(), !on);
    issound = !on;

    saveNotice = p.load_problem();
    unlockedLevels = p.get_int(prefkeys::unlockedLevels, prefkeys::kDefaultUnlockedLevels);
    // Only ever opens buttons: the scene has them closed at first. Markers of the older
    // unlocked levels are left as the scene has them.
    for (size_t i = 0; i < Buttons.size(); ++i) {
        // An empty entry is skipped but keeps its place, so the level numbers of the later buttons
        // do not shift.
        SceneObject* b = Buttons[i].get();
        if (!b) continue;
        SceneObject* marker =
            b->transform().child_count() > 0 ? b->transform().child(0).get() : nullptr;
        // Switches the marker's components and not its object. A button without children has no
        // marker, and the call then does nothing.
        auto show_marker = [marker](bool on) {
            if (!marker) return;
            if (Image* img = marker->get_component<Image>()) img->set_enabled(on);
            if (Button* mb = marker->get_component<Button>()) mb->set_enabled(on);
        };
        // With unlockedLevels at 2, buttons 0, 1 and 2 become pressable and button 2 shows its
        // marker. Buttons from 3 on only have their markers hidden.
        const int index = int(i);
        if (index > unlockedLevels) {
            show_marker(false);
            continue;
        }
        // MenuProgress draws stars and best results just on buttons that are interactable, so this
        // line decides which cards get them too.
        if (Button* lb = b->get_component<Button>()) lb->interactable = true;
        if (index == unlockedLevels) show_marker(true);
    }
}

void MainMenu::update() {
    // The back key (Escape; the pad's B or Back).
    if (!menu_key_down(world().input(), MenuKey::Back)) return;
    if (overlay_open(world())) return;  // the open settings or statistics panel takes it
    // The back key: open the quit confirmation, close it again, or leave level selection.
    if (!is_shown(QuitePanel) && !is_shown(levelselection)) {
        set_shown(QuitePanel, true);
    } else if (is_shown(QuitePanel) && !is_shown(levelselection)) {
        set_shown(QuitePanel, false);
    } else if (is_shown(levelselection)) {
        // Cleared so that a menu created later can open on the main panel again.
        match(world()).isnext = false;
        set_shown(levelselection, false);
        set_shown(mainmenuo, true);
    }
}

void MainMenu::on_gui() {
    if (saveNotice.empty()) return;
    // Two lines in a dark band along the bottom: what happened, then where the file is.
    Gui& g = gui(world());
    // The notice is split at its first ": ", and the two separator characters are dropped. "Kept:
    // a.txt" gives "Kept" and "a.txt". Without a separator the whole text becomes the first line
    // and the second stays empty.
    const size_t cut = saveNotice.find(": ");
    const std::string head = saveNotice.substr(0, cut);
    const std::string where = cut == std::string::npos ? "" : saveNotice.substr(cut + 2);
    const float w = float(world().screen_width()) * 0.9f;
    const size_t longest = std::max(head.size(), where.size());
    GuiStyle style = g.default_skin().label;
    style.alignment = TextAnchor::MiddleCenter;
    style.text_color = {1.0f, 0.85f, 0.3f, 1.0f};
    // Takes a character as about 0.56 of the font size wide. On a 1280 pixel screen w is 1152, so
    // 150 characters give 1152 / 84, cut to 13; 60 characters would give 34 and are held at 18.
    // The inner max prevents a division by zero when both lines are empty.
    style.font_size = std::clamp(int(w / (0.56f * float(std::max<size_t>(longest, 1)))), 9, 18);
    const float line = float(style.font_size) * 1.4f;
    const float h = line * 2 + 8;
    // A left margin of 5% with a width of 90% centres the band, and its lower edge stays 10 pixels
    // above the bottom of the screen.
    const Rect band{float(world().screen_width()) * 0.05f, float(world().screen_height()) - h - 10, w, h};
    g.box(band, {});
    g.box(band, {});  // twice: the skin's box alone lets the menu show through too much
    g.label({band.x, band.y + 4, band.width, line}, head, style);
    g.label({band.x, band.y + 4 + line, band.width, line}, where, style);
}

void MainMenu::PlayButton() {
    mainMenu = false;
    set_shown(levelselection, true);
    set_shown(mainmenuo, false);
}

void MainMenu::BackButton() {
    mainMenu = true;
    set_shown(levelselection, false);
    set_shown(mainmenuo, true);
}

void MainMenu::Lvl_Back() {
    set_shown(levelselection, false);
    set_shown(mainmenuo, true);
}

// The four level buttons load the same scene, the one after this in scene order, and Levelselected
// alone tells them apart. It is therefore set before the load is requested.
void MainMenu::choose_level(int level) {
    mainMenu = false;
    match(world()).Levelselected = level;
    set_shown(Loading, true);
    world().load_scene(world().scene_index() + 1);
}

void MainMenu::Levelone() { choose_level(1); }
void MainMenu::LevelTwo() { choose_level(2); }
void MainMenu::LevelThree() { choose_level(3); }
void MainMenu::LevelFour() { choose_level(4); }

void MainMenu::SelectedLevel(int num) {
    mainMenu = false;
    match(world()).Levelselected = num;
    set_shown(Loading, true);
}

void MainMenu::SoundButton() {
    // Written without a flush: the World saves changed preferences at the end of the frame.
    Prefs& p = world().prefs();
    // The flag is inverted: issound true means silence, so this branch turns sound on. Picture,
    // preference, audio and flag change together in both branches, and the stored 1 or 0 is what
    // awake tests for.
    if (issound) {
        show_sound(true);
        p.set_int(prefkeys::Sound, 1);
        set_audio_paused(world(), false);
        issound = false;
    } else {
        show_sound(false);
        p.set_int(prefkeys::Sound, 0);
        set_audio_paused(world(), true);
        issound = true;
    }
}

void MainMenu::Quit() { set_shown(QuitePanel, true); }

void MainMenu::YesButton() { request_quit(world(), kTypeName); }

void MainMenu::NoButton() {
    set_shown(QuitePanel, false);
    set_shown(mainmenuo, true);
    isquite = true;
}

void MainMenu::Rateus() { open_web_page(world(), WebPage::Store); }

void MainMenu::MoreButton() { open_web_page(world(), WebPage::DeveloperPage); }

}  // namespace dg
