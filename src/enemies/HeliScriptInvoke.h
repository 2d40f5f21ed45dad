// The enemy helicopter's sortie sequencer. From its start: at 35 s it switches the arrival
// on and plays the engine sound once (volume scale 2) on its own audio source; at 55 s it
// cancels any pending "StartHeliAudio". Every frame it follows the shared flags: the
// departure request swaps the arrival for the departure, the jump-out request switches the
// four riders' HeliSoldierAI on, the troop-drop request switches the troop spawner on.
//
// Update order: -100, so within a frame it runs before every behaviour of order 0, the
// departure (HeliAIReturn) among them. A flag raised by a delayed call is therefore seen
// here in the next frame before the departure clears it.
#pragma once

#include "core/MatchState.h"
#include "enemies/HeliAI.h"
#include "enemies/HeliAIReturn.h"
#include "enemies/HeliEnemyInstantiate.h"
#include "enemies/HeliSoldierAI.h"
#include "platform/reflect/reflect.h"
#include "platform/scene/component.h"

namespace dg {

class HeliScriptInvoke : public Component {
    DG_COMPONENT(HeliScriptInvoke, "HeliScriptInvoke")
public:
    /// Runs before the departure behaviour (order 0) within a frame.
    static constexpr int kUpdateOrder = -100;

    Ref<HeliAI> ArrivingScript;                     ///< disabled in content until 35 s
    Ref<HeliAIReturn> DepartingScript;              ///< disabled in content until it leaves
    Ref<HeliSoldierAI> heliSittingEnemyScriptOn;    ///< switched on at the jump-out
    Ref<HeliSoldierAI> heliStandingEnemy2ScriptOn;  ///< switched on at the jump-out
    Ref<HeliSoldierAI> heliStandingEnemy1ScriptOn;  ///< switched on at the jump-out
    Ref<HeliSoldierAI> heliStandingEnemy3ScriptOn;  ///< switched on at the jump-out
    // shouldInstanteH_enemy: in the match state (core/MatchState.h)
    Ref<HeliEnemyInstantiate> heliEnemyInstantiation;  ///< disabled in content until the drop
    SoundRef enemyHeliAudio;                           ///< the engine sound

    int update_order() const override { return kUpdateOrder; }
    void fields(FieldVisitor& v) override;
    const MethodTable* methods() const override;
    void start() override;
    void update() override;

    /// Switches the arrival behaviour on (delayed call at 35 s).
    void HeliflyToArrive();
    /// Plays the engine sound once at volume scale 2 (delayed call at 35 s).
    void StartHeliAudio();
    /// Cancels a pending "StartHeliAudio" (delayed call at 55 s); the sound plays on.
    void StopHeliAudio();
};

}  // namespace dg
