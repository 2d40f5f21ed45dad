// The shared match state: the process-wide values through which behaviours of different
// parts of the game talk. Each value is a static member of the class that owns it; the
// owning behaviour inherits the matching struct below, so `GameManager::MAX_HEALTH` and
// `GameManagerStatics::MAX_HEALTH` are the same value. They live for the whole process,
// survive scene loads and are reset only by the behaviours that own the reset.
#pragma once

namespace dg {

class World;

struct GameManagerStatics {
    /// The player's remaining health points (despite the name, the current value).
    static inline float MAX_HEALTH = 1000;
    /// Sniper (zoomed) view on; never reset, so it carries into the next level.
    static inline bool isSnipper = false;
    /// The gunner's own pause flag; reset when the gunner starts.
    static inline bool isPause = false;
};

struct GameInnerStatics {
    static inline bool gamewin = false;   ///< the level's kill target is met
    static inline bool gameOver = false;  ///< the player's health is exhausted
    static inline bool isnext = false;    ///< the menu is to open on level selection
};

struct MainMenuStatics {
    /// The level being played, counted from 1 (0 before any choice).
    static inline int Levelselected = 0;
};

struct RocketSoldierAIStatics {
    static inline bool isZombieHitPlayer = false;
    /// A rocket struck the helicopter and its explosion is not yet shown.
    static inline bool isRocketFire = false;
};

struct HeliAIStatics {
    static inline bool heliArrival = false;
    static inline bool heliEnemiesJumpOut = false;
};

struct HeliAIReturnStatics {
    static inline bool heliDepart = false;
};

struct HeliScriptInvokeStatics {
    static inline bool shouldInstanteH_enemy = false;
};

struct MenuStatics {
    static inline bool isQuit = false;
};

/// Puts every shared value back to its start value (a fresh process; used by tests).
void reset_match_state();

/// Lists the shared values for the report under "statics" ("GameManager.MAX_HEALTH").
void register_match_state(World& w);

}  // namespace dg
