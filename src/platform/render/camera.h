// Camera: the component that makes a scene object a viewpoint, and the projection maths the
// game needs from it (aim rays through a point of the view, world-to-screen for markers and
// the autopilot).
//
// Conventions:
//   - The camera looks along its object's world +z (forward), y up, left-handed; the view is
//     the object's world position and rotation (scale is ignored).
//   - Viewport points are normalised to the camera's own viewport rectangle: (0, 0) bottom
//     left, (1, 1) top right, (0.5, 0.5) the centre of the view.
//   - Screen points are pixels of the whole screen with the origin at the bottom-left corner
//     and y upward, like touch and mouse positions.
//   - The screen size is the World's (screen_width() x screen_height()); the aspect ratio is
//     that of the camera's viewport in pixels: (W x rect.width) / (H x rect.height).
//   - Rays start on the near clip plane, not at the camera position, so a ray cast from the
//     main camera never meets colliders closer than nearClipPlane (the camera's own cabin).
//
// The main camera (main_camera): the first enabled Camera, in scene order, on an active
// object tagged "MainCamera"; when there is none, the first enabled Camera on any active
// object; null when the scene has no enabled camera at all.
#pragma once

#include <cstdint>

#include "platform/math/math.h"
#include "platform/render/render_frame.h"
#include "platform/scene/component.h"

namespace dg {

class World;

/// A half-line: `direction` is unit length.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
    Vec3 point_at(float distance) const { return origin + direction * distance; }
};

/// Content name "Camera". Public fields are designer-set (defaults as below).
class Camera final : public Component {
    DG_COMPONENT(Camera, "Camera")
public:
    float fieldOfView = 60.0f;     ///< vertical field of view, degrees; default 60
    float nearClipPlane = 0.3f;    ///< scene units; default 0.3
    float farClipPlane = 1000.0f;  ///< scene units; default 1000
    float depth = 0.0f;            ///< draw order, lower first; default 0
    /// How the viewport is prepared before drawing; default Color (clear colour and depth).
    CameraClear clearFlags = CameraClear::Color;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  ///< clear colour; default hazy blue
    /// Normalised viewport (x, y, width, height), bottom-left origin; default (0, 0, 1, 1).
    Rect rect{0, 0, 1, 1};
    /// Bit i set draws meshes of layer i; default -1 (all layers).
    int cullingMask = -1;

    void fields(FieldVisitor& v) override;

    /// Viewport width / height in pixels (1 when the viewport is empty).
    float aspect() const;
    /// The viewport in screen pixels (bottom-left origin).
    Rect pixel_rect() const;

    /// World to view: the camera at the origin looking along +z.
    Mat4 view_matrix() const;
    /// View to clip: left-handed perspective, depth mapped to [-1, 1].
    Mat4 projection_matrix() const;

    /// The ray from the near plane through a viewport point; (0.5, 0.5) gives the ray along
    /// the camera's forward axis.
    Ray viewport_point_to_ray(Vec2 viewport_point) const;
    /// Same, for a screen point in pixels (bottom-left origin).
    Ray screen_point_to_ray(Vec2 screen_point) const;

    /// x, y: viewport coordinates of a world point; z: its distance in front of the camera
    /// along forward (negative behind it; x and y are then mirrored, test z > 0).
    Vec3 world_to_viewport_point(Vec3 world_point) const;
    /// x, y: screen pixels, bottom-left origin; z as for world_to_viewport_point.
    Vec3 world_to_screen_point(Vec3 world_point) const;
    /// Inverse of world_to_viewport_point for z > 0.
    Vec3 viewport_to_world_point(Vec3 viewport_point) const;

    /// What the renderer needs of this camera this frame: the object's view turned by the
    /// view kick.
    RenderCamera render_camera() const;

    /// A turn applied to the drawn view only (recoil and other felt motion): aim rays,
    /// projections and the object's transform ignore it. Not content; default identity.
    void set_view_kick(Quat kick) { view_kick_ = kick; }
    Quat view_kick() const { return view_kick_; }

private:
    Quat view_kick_ = Quat::identity();
};

/// The main camera (rule in the header comment), or null.
Camera* main_camera(World& w);

/// Registers "Camera" with the World's content types.
void register_camera_component(World& w);

}  // namespace dg
