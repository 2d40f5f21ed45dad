#include "platform/render/scene_render.h"

#include "platform/anim/renderers.h"
#include "platform/gui/gui_system.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

void Lighting::fields(FieldVisitor& v) {
    DG_FIELD(v, direction);
    DG_FIELD(v, color);
    DG_FIELD(v, intensity);
    DG_FIELD(v, ambient);
    DG_FIELD(v, fog);
    DG_FIELD(v, fogColor);
    DG_FIELD(v, fogStart);
    DG_FIELD(v, fogEnd);
}

void build_render_frame(World& w, RenderFrame& f) {
    f.clear();
    f.width = w.screen_width();
    f.height = w.screen_height();
    bool lit = false;
    w.walk_scene([&](SceneObject& o) {
        if (!o.active_in_hierarchy()) return;
        for (auto& c : o.components()) {
            if (!c->is_active_and_enabled()) {
                // Particles already out live on after their emitter is switched off.
                if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) ps->append_particles(f.particles);
                continue;
            }
            Component* comp = c.get();
            if (auto* m = dynamic_cast<MeshRenderer*>(comp)) {
                MeshDraw d;
                d.mesh = m->mesh_kind();
                d.world = o.transform().local_to_world();
                d.material = m->material();
                d.layer = uint8_t(m->layer & 31);
                f.meshes.push_back(d);
            } else if (auto* cam = dynamic_cast<Camera*>(comp)) {
                f.cameras.push_back(cam->render_camera());
            } else if (auto* ps = dynamic_cast<ParticleSystem*>(comp)) {
                ps->append_particles(f.particles);
            } else if (auto* tr = dynamic_cast<TrailRenderer*>(comp)) {
                uint32_t first = uint32_t(f.trail_points.size());
                tr->append_points(f.trail_points);
                uint32_t n = uint32_t(f.trail_points.size()) - first;
                if (n >= 2) f.trails.push_back({first, n, false});
                else f.trail_points.resize(first);
            } else if (auto* l = dynamic_cast<Lighting*>(comp); l && !lit) {
                lit = true;
                f.light = {l->direction, l->color, l->intensity};
                f.ambient = l->ambient;
                f.fog = {l->fog, l->fogColor, l->fogStart, l->fogEnd};
            }
        }
    });
    if (auto* g = w.system<GuiSystem>()) f.draw2d = g->draw_list();
}

void register_render_components(World& w) { w.registry().add<Lighting>(); }

}  // namespace dg
