/*
 * Runs one level from intro to result by switching panels, cameras and audio sources and by
 * setting the world's time scale. awake and start clear the shared match flags, and awake
 * schedules waitlevel_one, which ends the intro and types the briefing. update then polls the
 * flags: a loss freezes the game at once, a win goes through InvokeLevelComplete and WinAdShow on
 * timers, and otherwise the pause key switches between pause and Resume. isadshow records that
 * either ending has been carried through.
 */
#include "level/GameInner.h"

#include "core/PrefKeys.h"
#include "core/Controls.h"
#include "core/levels.h"
#include "level/LevelResults.h"
#include "level/level_steps.h"
#include "level/typewriter.h"
#include "platform/audio/audio_scene.h"
#include "platform/loop/world.h"

namespace dg {

namespace {
int level(World& w) { return match(w).Levelselected; }
}  // namespace

void GameInner::fields(FieldVisitor& v) {
    DG_FIELD(v, pausepenel);
    DG_FIELD(v, gameoverpanel);
    DG_FIELD(v, gamewinpanel);
    DG_FIELD(v, pausebutton);
    DG_FIELD(v, isapause, kPrivate);
    v.field("gamewin", match(world()).gamewin, kStatic);
    v.field("gameOver", match(world()).gameOver, kStatic);
    DG_FIELD(v, isadshow, kPrivate);
    DG_FIELD(v, hinges, kPrivate);
    DG_FIELD(v, EnemyToShow);
    DG_FIELD(v, killtext);
    DG_FIELD(v, cut_scene_camera);
    v.field("isnext", match(world()).isnext, kStatic);
    DG_FIELD(v, rfbs_control);
    DG_FIELD(v, ob, kPrivate);
    DG_FIELD(v, tt, kPrivate);
    DG_FIELD(v, objectives);
    DG_FIELD(v, TimePause);
    DG_FIELD(v, Complete_Text, kPrivate);
    DG_FIELD(v, CharText, kPrivate);
    DG_FIELD(v, level4);
    DG_FIELD(v, level5);
    DG_FIELD(v, level6);
    DG_FIELD(v, obj_text);
    DG_FIELD(v, ch);
    DG_FIELD(v, button);
    DG_FIELD(v, buttons);
}

// invoke, cancel_invoke and start_routine are given method names as strings in this class, so a
// method used that way needs its entry here under the same spelling.
const MethodTable* GameInner::methods() const {
    static const MethodTable t{
        DG_METHOD(GameInner, waitlevel_one),
        DG_METHOD(GameInner, ShowDlgBar),
        DG_METHOD(GameInner, typeText),
        DG_METHOD(GameInner, pnl_off),
        DG_METHOD(GameInner, pause),
        DG_METHOD(GameInner, Resume),
        DG_METHOD(GameInner, InvokeLevelComplete),
        DG_METHOD(GameInner, WinAdShow),
        DG_METHOD(GameInner, Restart),
        DG_METHOD(GameInner, MainMenub),
        DG_METHOD(GameInner, NextLevel),
        DG_METHOD(GameInner, NextButton),
        DG_METHOD(GameInner, ShowInterstitial),
        DG_METHOD(GameInner, ShowBanner),
        DG_METHOD(GameInner, HideBanner),
        DG_METHOD(GameInner, FailedAds),
        DG_METHOD(GameInner, CompletedAds),
        DG_METHOD(GameInner, PausedAds),
    };
    return &t;
}

void GameInner::awake() {
    match(world()).isnext = false;
    isadshow = false;
    set_shown(level4, false);
    set_shown(level5, false);
    set_shown(level6, false);
    set_shown(killtext, true);
    // Pause, a loss and WinAdShow leave the scale at 0, and Restart reloads the scene without
    // restoring it, so it is set here.
    world().set_time_scale(1);
    match(world()).gamewin = false;
    match(world()).gameOver = false;

    const int L = level(world());
    set_shown(level_entry(EnemyToShow, L), true);
    set_shown(level_entry(cut_scene_camera, L), true);
    const LevelFacts facts = level_facts(world(), L);
    if (facts.intro <= 0) return;  // no intro entry: the level never leaves its intro
    // The three sceneries were hidden above, so at most one of them shows after this.
    switch (facts.scenery) {
        case LevelFacts::Level4:
            set_shown(level4, true);
            break;
        case LevelFacts::Level5:
            set_shown(level5, true);
            break;
        case LevelFacts::Level6:
            set_shown(level6, true);
            break;
        case LevelFacts::None:
            break;
    }
    // While this call is pending the intro counts as running; intro_skip_pressed asks is_invoking
    // for just that.
    invoke("waitlevel_one", facts.intro);
}

void GameInner::start() {
    if (Button* b = button.get()) b->object().set_active(false);
    if (Button* b = buttons.get()) b->object().set_active(false);
    set_shown(ch, false);
    // No "Sound" key means sound on.
    Prefs& p = world().prefs();
    set_audio_paused(world(), p.has_key(prefkeys::Sound) && p.get_int(prefkeys::Sound) != 1);
    match(world()).gamewin = false;
    match(world()).gameOver = false;
    set_shown(pausepenel, false);
    set_shown(gameoverpanel, false);
    set_shown(gamewinpanel, false);
}

void GameInner::update() {
    const MatchState& m = match(world());
    // isadshow makes the loss run once although gameOver stays set, and it also closes this branch
    // once WinAdShow has ended a win.
    if (m.gameOver && !isadshow) {
        set_all_sources(false);
        set_shown(killtext, false);
        set_shown(pausebutton, false);
        set_shown(gameoverpanel, true);
        world().set_time_scale(0);
        isadshow = true;
        finish_level(world(), false);
    }
    // Scheduled again on every frame of a win: from a second after the flag the
    // level-complete step runs each frame until WinAdShow stops time.
    if (m.gamewin) invoke("InvokeLevelComplete", 1);
    CombatLog& log = combat_log(world());
    // A negative win_seen means no win has been noted. The test keeps the values of the first
    // winning frame, since gamewin stays set on the frames after it.
    if (m.gamewin && log.win_seen < 0) {
        log.win_seen = world().time_precise();  // the result's time and health
        log.health_at_win = m.MAX_HEALTH;
    }

    if (intro_skip_pressed()) {
        // As if the intro had run: its end comes now instead of after the intro length.
        cancel_invoke("waitlevel_one");
        waitlevel_one();
    }

    if (!pause_key_down() || m.gamewin || m.gameOver) return;
    if (!isapause)
        pause();
    else
        Resume();
}

bool GameInner::intro_skip_pressed() {
    World& w = world();
    if (!is_invoking("waitlevel_one") || isapause || w.time_scale() == 0 || overlay_open(w))
        return false;
    // waitlevel_one writes this mark, so the first intro of a level has to run its full length.
    if (w.prefs().get_int(progress_key(level(w), "played"), 0) != 1) return false;
    const InputState& in = w.input();
    // Space, or what fires (the fire key when remapped, the pad's A).
    if (in.key_down("space") || in.mouse_button_down(MouseButton::Left) ||
        action_down(in, settings(w), KeyAction::Fire))
        return true;
    for (const Touch& t : in.touches())
        if (t.phase == TouchPhase::Began) return true;
    return false;
}

bool GameInner::pause_key_down() {
    const InputState& in = world().input();
    if (overlay_open(world())) return false;  // the settings panel over the pause panel takes it
    // The phone's back key arrives as escape and always pauses there, whatever the binding.
    if (!world().is_desktop_platform() && in.key_down("escape")) return true;
    return action_down(in, settings(world()), KeyAction::Pause);
}

void GameInner::waitlevel_one() {
    const int L = level(world());
    set_shown(ch, true);
    if (Button* b = button.get()) b->object().set_active(true);
    if (Button* b = buttons.get()) b->object().set_active(true);
    set_shown(level_entry(cut_scene_camera, L), false);
    set_shown(rfbs_control, true);
    // Only this scenery is tied to the intro; level4 and level5 stay shown if awake switched them
    // on.
    set_shown(level6, false);
    set_shown(level_entry(objectives, L), true);
    world().prefs().set_int(progress_key(L, "played"), 1);  // from now on the intro may be skipped
    if (std::string text = level_facts(world(), L).briefing; !text.empty()) ShowDlgBar(text);
    start_routine("pnl_off");
}

void GameInner::ShowDlgBar(std::string messege) {
    world().set_time_scale(1);
    Complete_Text.clear();
    // Both buffers and the label are reset before the routine starts, so typing begins from an
    // empty text with the whole message ready.
    CharText.assign(messege.begin(), messege.end());
    if (Text* t = level_entry(obj_text, level(world())).get()) {
        t->text.clear();
        t->set_enabled(true);
    }
    start_routine(typeText());
}

Routine GameInner::typeText() {
    // The label is passed as a lookup, not a pointer, so it can be fetched anew whenever
    // type_characters needs it.
    return type_characters(world(), CharText, Complete_Text, TimePause,
                           [this] { return level_entry(obj_text, level(world())).get(); });
}

Routine GameInner::pnl_off() {
    co_await wait_seconds(3);
    set_shown(level_entry(objectives, level(world())), false);
}

// Refills hinges with the sources found now and gives them all the same state. Earlier on or off
// states are not kept, so a caller cannot put them back.
void GameInner::set_all_sources(bool enabled) {
    hinges.clear();
    world().find_components(swept_);  // as find_all_sources(), into the kept list
    for (AudioSource* s : swept_) {
        hinges.push_back(Ref<AudioSource>(s));
        s->set_enabled(enabled);
    }
}

void GameInner::pause() {
    set_shown(killtext, false);
    // Sources are switched one by one, apart from the audio pause that start sets from the Sound
    // preference; neither pause nor Resume changes that setting.
    set_all_sources(false);
    set_shown(pausebutton, false);
    set_shown(pausepenel, true);
    world().set_time_scale(0);
    isapause = true;
}

void GameInner::Resume() {
    set_shown(killtext, true);
    // Every source comes back, also those that were off before the pause.
    set_all_sources(true);
    set_shown(pausebutton, true);
    set_shown(pausepenel, false);
    // The scale becomes 1 whatever it was before the pause.
    world().set_time_scale(1);
    isapause = false;
}

void GameInner::InvokeLevelComplete() {
    // Leaves the win panel up for a moment with time still running: about 1.25 seconds pass from
    // the win flag to the freeze. Later runs schedule further calls, and the first to come due
    // sets isadshow.
    if (!isadshow) invoke("WinAdShow", 0.25f);
    if (!match(world()).gameOver) finish_level(world(), true);
    set_shown(pausebutton, false);
    set_shown(gamewinpanel, true);
    set_all_sources(false);
    // At most one level more per run, and never beyond the level just won.
    Prefs& p = world().prefs();
    // With 1 stored and level 3 won, one run writes 2 and the next writes 3; runs after that
    // change nothing.
    const int unlocked = p.get_int(prefkeys::unlockedLevels, prefkeys::kDefaultUnlockedLevels);
    if (unlocked < level(world())) p.set_int(prefkeys::unlockedLevels, unlocked + 1);
    set_shown(killtext, false);
}

void GameInner::WinAdShow() {
    // Stops InvokeLevelComplete from scheduling more of these calls and keeps the loss branch in
    // update shut.
    isadshow = true;
    world().set_time_scale(0);
}

void GameInner::Restart() { world().load_scene(world().scene_index()); }

void GameInner::MainMenub() { world().load_scene(1); }

// Loads the same scene as MainMenub; the difference is isnext, which is kept in the match state
// rather than in this component and is cleared by the next awake.
void GameInner::NextLevel() {
    match(world()).isnext = true;
    world().load_scene(1);
}

void GameInner::NextButton() {
    match(world()).isnext = true;
    world().load_scene(1);
}

}  // namespace dg
