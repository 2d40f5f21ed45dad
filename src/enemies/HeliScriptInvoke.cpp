/*
 * Runs the sortie by switching other behaviours on and off. Timed calls start the arrival and its
 * sound; beside them, update polls match-state flags that HeliAI raises and HeliAIReturn lowers,
 * and passes them on as set_enabled. The sequencer lowers no flag itself, so a branch repeats for
 * as long as its flag is up.
 */
#include "enemies/HeliScriptInvoke.h"

#include "platform/audio/audio.h"
#include "platform/loop/world.h"

namespace dg {

void HeliScriptInvoke::fields(FieldVisitor& v) {
    DG_FIELD(v, ArrivingScript);
    DG_FIELD(v, DepartingScript);
    DG_FIELD(v, heliSittingEnemyScriptOn);
    DG_FIELD(v, heliStandingEnemy2ScriptOn);
    DG_FIELD(v, heliStandingEnemy1ScriptOn);
    DG_FIELD(v, heliStandingEnemy3ScriptOn);
    v.field("shouldInstanteH_enemy", match(world()).shouldInstanteH_enemy, kStatic);
    DG_FIELD(v, heliEnemyInstantiation);
    DG_FIELD(v, enemyHeliAudio);
}

const MethodTable* HeliScriptInvoke::methods() const {
    static const MethodTable t{DG_METHOD(HeliScriptInvoke, HeliflyToArrive),
                               DG_METHOD(HeliScriptInvoke, StartHeliAudio),
                               DG_METHOD(HeliScriptInvoke, StopHeliAudio)};
    return &t;
}

void HeliScriptInvoke::start() {
    invoke("HeliflyToArrive", 35);
    invoke("StartHeliAudio", 35);
    invoke("StopHeliAudio", 55);
}

void HeliScriptInvoke::update() {
    if (match(world()).heliDepart) {
        if (HeliAI* a = ArrivingScript.get()) a->set_enabled(false);
        if (HeliAIReturn* r = DepartingScript.get()) r->set_enabled(true);
    }
    if (match(world()).heliEnemiesJumpOut) {
        for (auto* s : {&heliSittingEnemyScriptOn, &heliStandingEnemy2ScriptOn,
                        &heliStandingEnemy1ScriptOn, &heliStandingEnemy3ScriptOn})
            if (HeliSoldierAI* b = s->get()) b->set_enabled(true);
    }
    // HeliAI raises this 5 s after its start, but the departure, which lowers it, is requested
    // only at 10 s, so the branch can run for many frames. The drop sits in the spawner's start
    // and so happens once.
    if (match(world()).shouldInstanteH_enemy) {
        if (HeliEnemyInstantiate* e = heliEnemyInstantiation.get()) e->set_enabled(true);
    }
}

void HeliScriptInvoke::HeliflyToArrive() {
    if (HeliAI* a = ArrivingScript.get()) a->set_enabled(true);
}

void HeliScriptInvoke::StartHeliAudio() {
    if (AudioSource* s = object().get_component<AudioSource>()) s->play_one_shot(enemyHeliAudio, 2);
}

void HeliScriptInvoke::StopHeliAudio() { cancel_invoke("StartHeliAudio"); }

}  // namespace dg
