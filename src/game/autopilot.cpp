#include "game/autopilot.h"

#include <cmath>

#include "camera/MouseLock.h"
#include "platform/input/script.h"
#include "platform/loop/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace dg {

namespace {

const char* const kEnemyTags[] = {"Enemy1",  "Enemy2",           "Enemy3",
                                  "TopEnemy", "HeliStandingEnemy", "HeliSittingEnemy"};

/// Where to aim on an enemy: the centre of its collider, else a little above its feet.
Vec3 aim_point(SceneObject& o) {
    if (auto* c = o.get_component<Collider>()) return o.transform().transform_point(c->center);
    return o.transform().position() + Vec3{0, 0.9f, 0};
}

/// A person sees what the top-most full-screen camera shows: while a camera drawn after the
/// gun camera covers the whole view (the level's intro fly-over), there is nothing to aim at.
bool view_hidden(World& w, const Camera& gun) {
    for (Component* comp : w.components_of_type(Camera::kTypeName)) {
        auto* c = static_cast<Camera*>(comp);
        if (c == &gun || !c->is_active_and_enabled() || c->depth <= gun.depth) continue;
        if (c->rect.x <= 0 && c->rect.y <= 0 && c->rect.width >= 1 && c->rect.height >= 1) return true;
    }
    return false;
}

bool same_body(SceneObject* a, SceneObject* b) {
    // The ray may meet a child collider of the enemy or the enemy's parent body.
    for (SceneObject* p = a; p; p = p->transform().parent().get())
        if (p == b) return true;
    for (SceneObject* p = b; p; p = p->transform().parent().get())
        if (p == a) return true;
    return false;
}

}  // namespace

void Autopilot::feed(World& w, InputState& in) {
    has_target_ = false;
    // A panel has frozen time (pause, win, fail): hands off, so that the pointer is the
    // player's (or the script's) to press the panel's buttons with.
    if (w.time_scale() == 0) return;
    Camera* cam = main_camera(w);
    MouseLock* look = nullptr;
    for (Component* c : w.components_of_type(MouseLock::kTypeName))
        if (c->is_active_and_enabled()) look = static_cast<MouseLock*>(c);
    if (!cam || !look) return;
    if (view_hidden(w, *cam)) {
        frames_without_target_ = 0;
        return;
    }

    Transform& ct = cam->transform();
    Vec3 eye = ct.position();
    Quat inv = ct.rotation().inverse();
    // Where an enemy lies from the cross-hair (yaw, pitch in degrees), if it can be seen.
    auto sight = [&](ObjectRef e, float& yaw, float& pitch) {
        if (!e || !e->active_in_hierarchy()) return false;
        Vec3 p = aim_point(*e);
        Vec3 d = inv * (p - eye);
        if (d.z <= 0.1f) return false;  // behind the gun
        yaw = std::atan2(d.x, d.z) * kRad2Deg;
        pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRad2Deg;
        if (std::sqrt(yaw * yaw + pitch * pitch) > cam->fieldOfView) return false;
        RayHit hit;
        return !(raycast(w, eye, p - eye, hit) && !same_body(hit.object.get(), e.get()));
    };

    // Stay on the enemy already chosen while it can be seen; otherwise take the visible one
    // nearest to the cross-hair, and take a moment to react to it.
    float best_yaw = 0, best_pitch = 0;
    bool seen = sight(target_, best_yaw, best_pitch);
    if (!seen) {
        float best = 1e9f;
        for (const char* tag : kEnemyTags) {
            for (ObjectRef e : w.find_all_with_tag(tag)) {
                float yaw, pitch;
                if (!sight(e, yaw, pitch)) continue;
                float err = std::sqrt(yaw * yaw + pitch * pitch);
                if (err >= best) continue;
                best = err;
                target_ = e;
                best_yaw = yaw;
                best_pitch = pitch;
            }
        }
        seen = best < 1e9f;
        if (seen) reaction_left_ = kReactionFrames;
        else target_ = ObjectRef{};
    }

    float turn_x = 0, turn_y = 0;  // degrees of yaw and pitch to turn this frame
    if (seen) {
        has_target_ = true;
        aim_error_ = std::sqrt(best_yaw * best_yaw + best_pitch * best_pitch);
        frames_without_target_ = 0;
        if (reaction_left_ > 0) {
            --reaction_left_;
        } else {
            // A steady hand: close part of the gap each frame, no faster than a wrist turns.
            turn_x = best_yaw * 0.25f;
            turn_y = best_pitch * 0.25f;
            float len = std::sqrt(turn_x * turn_x + turn_y * turn_y);
            if (len > kMaxTurnPerFrame) {
                turn_x *= kMaxTurnPerFrame / len;
                turn_y *= kMaxTurnPerFrame / len;
            }
        }
    } else if (++frames_without_target_ > 30) {
        // Sweep the camp, turning back at the yaw limits.
        if (look->rotationX > look->maximumX - 5) search_dir_ = -1;
        if (look->rotationX < look->minimumX + 5) search_dir_ = 1;
        if (frames_without_target_ % 600 == 0) search_dir_ = -search_dir_;
        turn_x = 0.6f * search_dir_;
        turn_y = -look->rotationY * 0.05f;
    }

    float W = float(w.screen_width()), H = float(w.screen_height());
    Vec2 anchor{W * 0.4f, H * 0.5f};  // inside the drag area on the left of the screen
    if (w.is_desktop_platform()) {
        // Mouse movement: the look turns sensitivity x 2 degrees per unit of "Mouse X".
        float sx = std::max(look->sensitivityX * 2, 1e-3f), sy = std::max(look->sensitivityY * 2, 1e-3f);
        in.set_mouse_position(anchor);
        in.add_axis("Mouse X", turn_x / sx);
        in.add_axis("Mouse Y", turn_y / sy);
        return;
    }
    // The phone: one finger drags; a touch pixel turns sensitivity degrees.
    float sx = std::max(look->sensitivityX, 1e-3f), sy = std::max(look->sensitivityY, 1e-3f);
    Vec2 step{turn_x / sx, turn_y / sy};
    if (!touching_ || finger_.x < W * 0.1f || finger_.x > W * 0.75f || finger_.y < H * 0.1f ||
        finger_.y > H * 0.9f) {
        if (touching_) in.touch_end(0, finger_);
        finger_ = anchor;
        touching_ = false;
        if (!touching_) {
            in.touch_begin(0, finger_);
            touching_ = true;
            return;  // the first frame of a touch carries no movement
        }
    }
    finger_ = finger_ + step;
    in.touch_move(0, finger_);
}

}  // namespace dg
