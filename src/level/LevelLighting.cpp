/*
 * Copies the played level's look onto the Lighting of the same object, once, on waking. The lookup
 * and both checks come before the first write, so a level without a look changes nothing.
 */
#include "level/LevelLighting.h"

#include "core/MatchState.h"
#include "core/levels.h"
#include "platform/loop/world.h"
#include "platform/render/scene_render.h"

namespace dg {

void LevelLighting::fields(FieldVisitor& v) { DG_FIELD(v, time, kPrivate); }

void LevelLighting::awake() {
    const LevelLook look = level_look(world(), match(world()).Levelselected);
    Lighting* l = object().get_component<Lighting>();
    if (look.time.empty() || !l) return;
    time = look.time;
    l->direction = look.light_direction();
    l->color = look.sunColor;
    l->intensity = look.sunIntensity;
    l->ambient = look.ambient;
    l->sky = true;
    l->skyZenith = look.skyZenith;
    l->skyHorizon = look.skyHorizon;
    l->sunColor = look.sunColor;
    l->sunSize = look.sunSize;
    l->fog = true;
    l->fogColor = look.skyHorizon;
    l->fogStart = look.fogStart;
    l->fogEnd = look.fogEnd;
    // A strength of 0 turns the shadow pass off instead of drawing invisible shadows.
    l->shadows = look.shadowStrength > 0;
    l->shadowStrength = look.shadowStrength;
}

}  // namespace dg
