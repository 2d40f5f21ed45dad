// GameInner: runs one level from scene load to the result. It plays the level's intro
// (intro camera and enemy group), then shows the heads-up controls, the objective panel for
// 3 s and the typed briefing; it pauses and resumes on the back key or the pause button,
// shows the fail or win panel when the HUD or the gunner raise gameOver or gamewin,
// silences every audio source, stops time, unlocks the next level on a win and carries out
// the result panels' navigation. Per-level arrays are indexed by level - 1.
#pragma once

#include <string>
#include <vector>

#include "core/MatchState.h"
#include "level/Objective_Pnl.h"
#include "level/TypingText.h"
#include "platform/audio/audio.h"
#include "platform/gui/ui.h"
#include "platform/scene/component.h"

namespace dg {

class GameInner final : public Component {
    DG_COMPONENT(GameInner, "GameInner")
public:
    ObjectRef pausepenel;     ///< the pause panel
    ObjectRef gameoverpanel;  ///< the fail panel
    ObjectRef gamewinpanel;   ///< the level-complete panel
    ObjectRef pausebutton;    ///< the on-screen pause button
    /// The level's enemy group, activated at creation.
    std::vector<ObjectRef> EnemyToShow;
    /// The kill-counter display.
    ObjectRef killtext;
    /// The level's intro camera.
    std::vector<ObjectRef> cut_scene_camera;
    /// Activated when the intro ends.
    ObjectRef rfbs_control;
    /// The level's objective panel, shown for 3 s after the intro.
    std::vector<ObjectRef> objectives;
    /// Seconds of scaled time after each typed character of the briefing; default 0.0001.
    float TimePause = 0.0001f;
    ObjectRef level4;  ///< extra scenery of level 4
    ObjectRef level5;  ///< extra scenery of level 5
    ObjectRef level6;  ///< extra scenery seen only during the intros of levels 6 and 8
    /// The text field the level's briefing is typed into.
    std::vector<Ref<Text>> obj_text;
    /// Overlay hidden at start and shown when the intro ends.
    ObjectRef ch;
    /// Heads-up buttons hidden at start and shown when the intro ends.
    Ref<Button> button;
    Ref<Button> buttons;

    // ---- lifecycle ----
    void awake() override;
    void start() override;
    void update() override;

    // ---- by name: delayed calls, routines and button bindings ----
    /// End of the intro: heads-up controls, objective panel, briefing.
    void waitlevel_one();
    /// Starts typing `messege` into the level's briefing field (restarts time).
    void ShowDlgBar(std::string messege);
    Routine typeText();
    /// Hides the level's objective panel 3 s of scaled time after it starts.
    Routine pnl_off();
    void pause();
    void Resume();
    void InvokeLevelComplete();
    void WinAdShow();
    void Restart();
    void MainMenub();
    void NextLevel();
    void NextButton();
    // Advert hooks the panels are bound to; the panels' own behaviours make the requests.
    void ShowInterstitial() {}
    void ShowBanner() {}
    void HideBanner() {}
    void FailedAds() {}
    void CompletedAds() {}
    void PausedAds() {}

    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;

private:
    /// The pause binding (settings.key.pause, escape by default) went down this frame; on
    /// the phone the back key (escape) counts as well.
    bool pause_key_down();
    /// A tap, click or Space during the intro of a level whose intro has run once before
    /// (progress.level<N>.played); the first time the intro plays whole.
    bool intro_skip_pressed();
    /// Disables (or enables) every audio source on the active objects, kept in `hinges`.
    void set_all_sources(bool enabled);

    bool isapause = false;  ///< the pause panel is open
    /// A result has taken over: the fail panel is shown, or time stopped after a win.
    bool isadshow = false;
    std::vector<Ref<AudioSource>> hinges;  ///< sources found by the latest sweep
    std::vector<AudioSource*> swept_;      ///< the sweep's list, kept (it runs each frame of a win)
    Ref<Objective_Pnl> ob;                 ///< held, never used
    Ref<TypingText> tt;                    ///< held, never used
    std::string Complete_Text;             ///< the part of the briefing typed so far
    std::vector<char> CharText;            ///< the briefing being typed
};

}  // namespace dg
