// GameManager: the player's gun station, on the level's main (gun) camera. It casts the aim
// ray through the centre of the view and fires the mounted gun at enemies under the
// cross-hair (by itself, or only through the on-screen fire control), counts the 30-shot
// magazine and reloads, resolves what each hit does to an enemy (death clip, score, radio
// call, removal), keeps score and kill count, raises the win flag, shows the rocket-strike
// explosion and shake, sinks the camera after the player's death, and draws the gameplay
// HUD (cross-hair, scores, health bar, sniper button and scope) in the GUI pass.
//
// Content it expects: its own object carries a Camera (zoom) and an AudioSource (one-shots);
// `GunMachine` carries an Animation with a short Once clip "Fire" and a clip "Reload"; enemy
// colliders tagged "Enemy1".."HeliSittingEnemy" sit on the object with the Animation that
// holds the death clips; the scene has objects named "Player" and "heliInterier".
//
// The implementation is split by concern: GameManager.cpp (fields, methods by name, lifecycle),
// gun_station.cpp, shot_resolution.cpp and hud.cpp.
//
// Timers are whole game-clock seconds stored as ints (`timeReload` = int(clock + 4)), and
// "later than" is strict, so a reload locks the gun for 3 to 4 s depending on the fraction.
#pragma once

#include <vector>

#include "camera/CameraRotation.h"
#include "core/MatchState.h"
#include "platform/anim/renderers.h"
#include "platform/audio/audio.h"
#include "platform/gui/ui.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace dg {

class Camera;
class Animation;

class GameManager final : public Component {
    DG_COMPONENT(GameManager, "GameManager")
public:
    // ---- gun station ----
    ObjectRef prefebFE;    ///< firing effect at the gun, on while firing
    ObjectRef GunMachine;  ///< selected gun model; its Animation has "Fire" and "Reload"
    ObjectRef explosion;   ///< rocket-strike explosion with a particle system
    ObjectRef shellgun1;   ///< shell-ejection effects, on while firing
    ObjectRef shellgun2;
    std::vector<ObjectRef> guns = std::vector<ObjectRef>(2);  ///< the two guns, index 0 and 1
    ObjectRef tick;            ///< marker shown by manual_Fire, hidden by autoFire
    ObjectRef golagun;         ///< the gun model that is not selected
    ObjectRef temp;            ///< the previously selected model after change_gun
    ObjectRef golagunfire;     ///< muzzle fire effect, on while firing
    int gun_temp = 0;          ///< selected gun: 0 or 1
    RayHit hit;                ///< the last aim ray's result
    bool playerDead = false;   ///< health exhausted (set by the HUD pass)
    Ref<AudioSource> golasd;   ///< firing sound of gun 1, plays while its object is active
    Ref<AudioSource> golfire;  ///< firing sound of gun 0
    SoundRef ReloadSound;
    SoundRef playerBurstSound;  ///< empty-magazine sound
    SoundRef shellSound;        ///< sound of each shot
    SoundRef playerGotHit;
    Ref<Renderer> muzzleFlash;           ///< visible only in frames in which a shot was fired
    Ref<CameraRotation> rotationScript;  ///< orbit camera, switched off when the player dies
    ObjectRef cameraPos;                 ///< its local height ends the death sink
    SoundRef explosionSound;
    Ref<Text> KillText;     ///< "KILL :<kills>/<target>"
    int totalkilenemy = 0;  ///< kill target, 4 x level + 4 (set at start)
    int kilenemy = 0;       ///< kills shown: score / 10
    bool firing = false;    ///< true: the gun fires only through BulletFire (the fire button)

    // ---- shot resolution ----
    TemplateRef prefebFireEffect;   ///< hit effect spawned at each resolved hit
    TextureRef targetPointer;       ///< the cross-hair drawn now
    TextureRef enemytargetpointer;  ///< cross-hair after the ray met an enemy
    TextureRef pointer_temp;        ///< cross-hair after the ray met "Metal"
    SoundRef hit1EnemyDownSound;    ///< radio calls after a kill
    SoundRef hit2GoodShotCommanderSound;
    SoundRef hit3WellDoneSound;
    SoundRef hit4TheActionsHereSound;
    SoundRef hit5TheyWontGetAwaySound;
    int heliEnemyHealth = 0;  ///< hits on helicopter troopers since the last one died

    // ---- HUD ----
    SkinRef guiSkin;  ///< custom styles 0 (sniper button), 1, 2 (labels)

    /// Every field in the game's declared order (public and private interleaved, the three
    /// shared values last); the members here are grouped by access instead.
    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;

    /// Reads the screen size (the layout base) before anything else runs.
    void awake() override;
    void start() override;
    void update() override;
    void late_update() override;
    void on_gui() override;

    // ---- operations reached by on-screen controls and calls by name ----
    /// Fires one shot when the gun is ready (clock past timeReload, rounds left, no clip
    /// playing on the gun); plays the empty-magazine sound when the magazine is empty.
    void BulletFire();
    /// Switches every firing effect and both firing-sound objects off.
    void falsefire();
    /// Fire only through the fire control; hides `tick`.
    void autoFire();
    /// The gun fires by itself at enemies under the cross-hair; shows `tick`.
    void manual_Fire();
    void change_gun();
    /// Full magazine now; the gun is locked until the whole second after clock + 4.
    void ReloadWeapon();
    /// Casts the aim ray into `hit` and resolves what it met.
    void OnColliderHit();
    /// Rocket-strike shake steps of the "Player" object (repeating call / delayed call).
    void Shake();
    void StopShake();
    void PlayerGotHit();
    void CameraRepositioning();

    // ---- shot resolvers, one per enemy tag ----
    void HitEnemy1();
    void HitEnemy2();
    void HitEnemy3();
    void HitTopEnemy();
    void HeliStandingEnemy();
    void HeliSittingEnemy();
    /// One of the five radio calls, drawn uniformly.
    void PlayeHitSound();

    // ---- HUD ----
    void loadResources();
    void DrawGamePlayGUI();

    // ---- read by the HUD's combat feedback and the results ----
    int rounds_left() const { return playerGunBurst; }
    /// Whole game-clock second after which the gun may fire again.
    int reload_until() const { return timeReload; }
    int points() const { return score; }

private:
    int playerGunBurst = 30;    ///< rounds left in the magazine
    int timeReload = 0;         ///< whole clock second after which the gun may fire again
    int DFireTime = 0;          ///< whole clock second after which the empty sound may play again
    int countReload = 90;       ///< reload allowance; nothing lowers it, so reloads never run out
    int INITIAL_HEALTH = 1000;  ///< full health
    float SW = 0;               ///< screen width when the controller was made
    float SH = 0;
    int score = 0;                 ///< 10 per soldier, 30 per helicopter trooper
    int m_LastFrameShot = -10;     ///< frame counter of the last shot
    ObjectRef fireEffect;          ///< the hit effect spawned last
    TextureRef texsnipperPointer;  ///< scope overlay ("snipper")
    TextureRef texSnipper;         ///< sniper button image
    TextureRef clockBG;            ///< health bar frame
    TextureRef clockFG;            ///< health bar fill
    TextureRef hud1;
    TextureRef hud2;
    float currentHealth = 100;  ///< health shown by the bar, tested for game over
    int btnHealthX = 0;
    int btnHealthY = 0;
    int btnHealthWidth = 0;
    int btnHealthHeight = 0;

    /// Bookkeeping, not game state: set while BulletFire is inside its shot, so a gun model
    /// without a working "Fire" clip cannot nest shots without end.
    bool inShot_ = false;
    /// Bookkeeping for the combat log: the aim ray of the shot being fired met an enemy (a
    /// helicopter trooper).
    bool rayMetEnemy_ = false;
    bool rayMetTrooper_ = false;

    /// What the tag's resolver does to the enemy met by `hit`.
    struct DeathClip {
        const char* clip;
        float speed;  ///< <= 0: leave the clip's speed as it is
        int layer;
        float removeAfter;
    };
    void resolve_soldier(const DeathClip& d);
    void resolve_heli_trooper(const DeathClip& d);
    void spawn_hit_effect();
    void kill_enemy(Animation* anim, const DeathClip& d);
    Animation* gun_animation() const;
    Animation* enemy_animation() const;
    Camera* own_camera() const;
    /// Hands the shot just fired to the cosmetic shot effects (tracer, flash, casing, puff,
    /// recoil); changes nothing of the rules.
    void show_shot_effects();
    void game_over_check();
    /// The cross-hair to draw: `targetPointer`, or with settings.crosshair "high-contrast"
    /// the high-contrast ring (a solid diamond while it is on an enemy).
    const Texture* crosshair_picture();
    /// Sniper view on or off (the match state's isSnipper).
    void toggle_sniper();
};

}  // namespace dg
