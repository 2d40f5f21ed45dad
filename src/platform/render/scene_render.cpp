/*
 * Turns the World's scene into the plain data of a RenderFrame. A RenderSources system keeps
 * pointers to the drawable components in scene order, and build_render_frame refreshes it, then
 * filters those lists by active state and fills the frame from them. Particles take a detour
 * through append_particles_at, the one step here that depends on the quality. The systems' own
 * draw() calls follow the built-in sources, and the GUI's draw list is set last.
 */
#include "platform/render/scene_render.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/anim/renderers.h"
#include "platform/gui/gui_system.h"
#include "platform/loop/system.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"

namespace dg {

// Values are not limited here: build_render_frame clamps the shadow and contact settings as it
// copies them, so the component keeps what content set.
void Lighting::fields(FieldVisitor& v) {
    DG_FIELD(v, direction);
    DG_FIELD(v, color);
    DG_FIELD(v, intensity);
    DG_FIELD(v, ambient);
    DG_FIELD(v, fog);
    DG_FIELD(v, fogColor);
    DG_FIELD(v, fogStart);
    DG_FIELD(v, fogEnd);
    DG_FIELD(v, sky);
    DG_FIELD(v, skyZenith);
    DG_FIELD(v, skyHorizon);
    DG_FIELD(v, sunColor);
    DG_FIELD(v, sunSize);
    DG_FIELD(v, shadows);
    DG_FIELD(v, shadowHeight);
    DG_FIELD(v, shadowStrength);
    DG_FIELD(v, contactShade);
    DG_FIELD(v, contactHeight);
}

namespace {

/// What the frame is drawn from, in scene order, gathered through the component index and
/// kept until a component of one of these types is added or removed or an object moves in
/// the hierarchy (the index's type versions).
class RenderSources final : public System {
public:
    const char* name() const override { return "scene render"; }

    void refresh(World& w) {
        // The five versions are folded into one sum that is only compared for equality. This
        // relies on versions only growing, since a fall in one could cancel a rise in another.
        const uint64_t v = w.type_version(MeshRenderer::kTypeName) + w.type_version(Camera::kTypeName) +
                           w.type_version(ParticleSystem::kTypeName) +
                           w.type_version(TrailRenderer::kTypeName) + w.type_version(Lighting::kTypeName);
        if (v == version_) return;
        version_ = v;
        // Scene order: each object's place in one walk; components of one object by position.
        order_.clear();
        uint32_t next = 0;
        w.walk_scene([&](SceneObject& o) { order_[&o] = next++; });
        gather(w, meshes);
        gather(w, cameras);
        gather(w, particles);
        gather(w, trails);
        gather(w, lights);
    }

    // Not owned. A pointer may dangle once its component is removed, so call refresh() before
    // reading the lists.
    std::vector<MeshRenderer*> meshes;
    std::vector<Camera*> cameras;
    std::vector<ParticleSystem*> particles;
    std::vector<TrailRenderer*> trails;
    std::vector<Lighting*> lights;

private:
    template <class T>
    void gather(World& w, std::vector<T*>& out) {
        struct Placed {
            uint64_t key;
            T* c;
        };
        std::vector<Placed> placed;
        for (Component* c : w.components_of_type(T::kTypeName)) {
            auto it = order_.find(&c->object());
            if (it == order_.end()) continue;  // a template's
            const auto& comps = c->object().components();
            uint32_t at = 0;
            while (at < comps.size() && comps[at].get() != c) ++at;
            // The object's place fills the high 32 bits and the component's index the low ones:
            // component 1 of object 3 sorts after everything on object 2 and before component 2 of
            // object 3.
            placed.push_back({uint64_t(it->second) << 32 | at, static_cast<T*>(c)});
        }
        std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.key < b.key; });
        out.clear();
        for (const Placed& p : placed) out.push_back(p.c);
    }

    // All ones, so that the first refresh() gathers even when the versions add up to 0.
    uint64_t version_ = ~uint64_t(0);
    std::unordered_map<const SceneObject*, uint32_t> order_;
};

/// Half of all particles, by a particle's sideways velocity (gravity only changes its y).
bool kept_at_low(const LiveParticle& p) {
    // The floats' bits are hashed, not their values, and the shifts and multiplication mix the
    // high bits into the lowest one, which decides. The same velocity always gives the same
    // answer.
    uint32_t x, z;
    std::memcpy(&x, &p.velocity.x, 4);
    std::memcpy(&z, &p.velocity.z, 4);
    uint32_t h = x * 0x9E3779B1u ^ z * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return (h & 1u) != 0;
}

}  // namespace

void append_particles_at(const ParticleSystem& ps, RenderQuality quality, std::vector<Particle>& out) {
    // Without spread, particles could share one sideways velocity and would all be kept or all
    // dropped together. The negated test also sends a NaN angle down the undiminished path.
    if (quality != RenderQuality::Low || ps.burstCount < kLowBurst || !(ps.spreadAngle > 0)) {
        ps.append_particles(out);
        return;
    }
    for (const LiveParticle& p : ps.particles()) {
        if (!kept_at_low(p)) continue;
        Particle q;
        q.position = p.position;
        q.size = ps.size_of(p);
        q.color = ps.color_of(p);
        q.additive = ps.additive;
        if (q.additive) {
            q.color.r *= 2;
            q.color.g *= 2;
            q.color.b *= 2;
        } else {
            // Clamped first because a(2 - a) only makes sense from 0 to 1: 0.5 becomes 0.75, but
            // an unclamped 3 would become -3.
            q.color.a = std::clamp(q.color.a, 0.0f, 1.0f);
            q.color.a *= 2 - q.color.a;
        }
        out.push_back(q);
    }
}

void build_render_frame(World& w, RenderFrame& f, RenderQuality quality) {
    f.clear();
    f.width = w.screen_width();
    f.height = w.screen_height();
    RenderSources local;
    RenderSources* src = w.system<RenderSources>();
    if (!src) src = &local;  // a World without the render components: gather afresh
    src->refresh(w);
    for (MeshRenderer* m : src->meshes) {
        if (!m->is_active_and_enabled()) continue;
        MeshDraw d;
        d.mesh = m->mesh_kind();
        d.world = m->transform().local_to_world();
        d.material = m->material();
        // Keeps the layer within 0 to 31; 33 wraps to 1.
        d.layer = uint8_t(m->layer & 31);
        f.meshes.push_back(d);
    }
    for (Camera* cam : src->cameras)
        if (cam->is_active_and_enabled()) f.cameras.push_back(cam->render_camera());
    // Particles already out live on after their emitter is switched off.
    for (ParticleSystem* ps : src->particles)
        if (ps->object().active_in_hierarchy()) append_particles_at(*ps, quality, f.particles);
    for (TrailRenderer* tr : src->trails) {
        if (!tr->is_active_and_enabled()) continue;
        // All trails share one point array and each records its start and count. A trail with
        // fewer than two points has no segment, so its points are taken off again: with 10 points
        // present and 1 appended, the array goes back to 10.
        uint32_t first = uint32_t(f.trail_points.size());
        tr->append_points(f.trail_points);
        uint32_t n = uint32_t(f.trail_points.size()) - first;
        if (n >= 2) f.trails.push_back({first, n, false});
        else f.trail_points.resize(first);
    }
    for (Lighting* l : src->lights) {
        if (!l->is_active_and_enabled()) continue;
        f.light = {l->direction, l->color, l->intensity};
        f.ambient = l->ambient;
        f.fog = {l->fog, l->fogColor, l->fogStart, l->fogEnd};
        f.sky = {l->sky, l->skyZenith, l->skyHorizon, l->sunColor, l->sunSize};
        f.shadows = {l->shadows, l->shadowHeight, std::clamp(l->shadowStrength, 0.0f, 1.0f)};
        f.contact_shade = std::clamp(l->contactShade, 0.0f, 1.0f);
        // Zero or negative heights become 0.001, so the frame's contact height stays positive.
        f.contact_height = std::max(l->contactHeight, 1e-3f);
        break;
    }
    // Runs after the scene's sources are in, so a system sees them in the frame. The GUI line
    // below assigns draw2d rather than appending, replacing any 2D content set during this loop.
    for (const auto& sys : w.systems()) sys->draw(w, f);
    if (auto* g = w.system<GuiSystem>()) f.draw2d = g->draw_list();
}

void register_render_components(World& w) {
    w.registry().add<Lighting>();
    // With this system present the gathered lists survive between frames; otherwise
    // build_render_frame rebuilds them on every call.
    w.add_system(std::make_unique<RenderSources>());
}

}  // namespace dg
