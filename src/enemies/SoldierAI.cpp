/*
 * The start, the delayed EnemySound call and the player's death all set one mute flag on a shared
 * object, so the latest call decides, whichever soldier made it.
 */
#include "enemies/SoldierAI.h"

#include "platform/audio/audio.h"

namespace dg {

namespace {
void mute_enemy_fire_sound(World& w, Scene::FindMemo& memo, bool on) {
    ObjectRef o = w.find("EnemyFireSound", memo);
    if (!o) return;
    if (AudioSource* s = o->get_component<AudioSource>()) s->set_mute(on);
}
}  // namespace

const MethodTable* SoldierAI::methods() const {
    static const MethodTable t{DG_METHOD(SoldierAI, Attack), DG_METHOD(SoldierAI, EnemySound)};
    return &t;
}

void SoldierAI::start() {
    // A false result skips both the mute and its delayed unmute.
    if (!set_up_clips()) return;
    invoke("EnemySound", 3.0f);
    mute_enemy_fire_sound(world(), parts_.fire_sound, true);
}

void SoldierAI::EnemySound() { mute_enemy_fire_sound(world(), parts_.fire_sound, false); }

void SoldierAI::on_player_dead() { mute_enemy_fire_sound(world(), parts_.fire_sound, true); }

}  // namespace dg
