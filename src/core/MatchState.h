// The shared match state: the values through which behaviours of different parts of the game
// talk (the gunner's health, the win and loss flags, the chosen level, the helicopter
// sortie's stages...). The World owns the one MatchState; behaviours reach it through their
// world with `match(world())`. It survives scene loads, and a new World starts from the
// values declared below, as a new process would.
//
// Each value keeps the name of the behaviour that owns it in the report's "statics"
// ("GameManager.MAX_HEALTH"); the field list below is that one list of names, and the
// declarations are the one list of start values (reset() goes back to them).
#pragma once

#include "platform/loop/shared_state.h"

namespace dg {

class World;

struct MatchState final : SharedState {
    // ---- GameManager ----
    /// The player's remaining health points (despite the name, the current value).
    float MAX_HEALTH = 1000;
    /// Sniper (zoomed) view on; never reset by a level, so it carries into the next one.
    bool isSnipper = false;
    /// The gunner's own pause flag; reset when the gunner starts.
    bool isPause = false;

    // ---- GameInner ----
    bool gamewin = false;   ///< the level's kill target is met
    bool gameOver = false;  ///< the player's health is exhausted
    bool isnext = false;    ///< the menu is to open on level selection

    // ---- MainMenu ----
    /// The level being played, counted from 1 (0 before any choice).
    int Levelselected = 0;

    // ---- RocketSoldierAI ----
    bool isZombieHitPlayer = false;
    /// A rocket struck the helicopter and its explosion is not yet shown.
    bool isRocketFire = false;

    // ---- HeliAI, HeliAIReturn, HeliScriptInvoke ----
    bool heliArrival = false;
    bool heliEnemiesJumpOut = false;
    bool heliDepart = false;
    bool shouldInstanteH_enemy = false;

    // ---- Menu ----
    bool isQuit = false;

    void fields(FieldVisitor& v) override;
    /// Every value back to its start value.
    void reset() { *this = MatchState{}; }
};

/// The World's match state, made at its start values on first use.
MatchState& match(World& w);

/// Gives the World its match state (start values); the report then lists it.
void install_match_state(World& w);

}  // namespace dg
