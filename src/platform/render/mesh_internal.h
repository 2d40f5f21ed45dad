// Procedural meshes of the built-in shapes (sizes in render_frame.h), CPU side.
// Every triangle is wound clockwise when seen from outside along its normal, in a left-handed
// y-up world: with the perspective of math.h that is counter-clockwise on screen, GL's front.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/render/render_frame.h"

namespace dg {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  ///< triangle list
    int triangle_count() const { return int(indices.size() / 3); }
};

/// The six planes (a, b, c, d) of clip space -w <= x, y, z <= w, from the rows of a
/// view-projection matrix, normalised so that a plane's value is a distance.
struct Frustum {
    float planes[6][4];

    explicit Frustum(const Mat4& viewproj) {
        for (int i = 0; i < 3; ++i)
            for (int side = 0; side < 2; ++side) {
                float* pl = planes[i * 2 + side];
                float sign = side ? -1.0f : 1.0f;
                for (int c = 0; c < 4; ++c) pl[c] = viewproj.m[c][3] + sign * viewproj.m[c][i];
                float len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
                for (int c = 0; c < 4; ++c) pl[c] /= std::max(len, 1e-12f);
            }
    }
    /// Whether a sphere lies wholly outside one of the planes.
    bool outside(Vec3 centre, float radius) const {
        bool out = false;
        for (const float* pl : planes)
            out |= pl[0] * centre.x + pl[1] * centre.y + pl[2] * centre.z + pl[3] < -radius;
        return out;
    }
};

/// Radius of the sphere around the origin that holds each built-in shape (render_frame.h).
inline constexpr float kShapeBoundingRadius[kMeshKindCount] = {0.8661f, 0.5001f, 1.0001f, 1.1181f,
                                                                0.7072f, 7.0711f, 0.7072f};

/// Levels of detail of the round shapes: 0 is the finest (24 segments around, 16 rings),
/// 1 has 12 x 8, 2 has 8 x 6. Box, plane and quad have one level.
inline constexpr int kMeshDetailCount = 3;
int mesh_detail_levels(MeshKind kind);
/// `detail` is clamped to the shape's levels.
MeshData build_mesh(MeshKind kind, int detail = 0);

}  // namespace dg
