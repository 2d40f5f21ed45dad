// Procedural meshes of the built-in shapes (sizes in render_frame.h), CPU side.
// Every triangle is wound clockwise when seen from outside along its normal, in a left-handed
// y-up world: with the perspective of math.h that is counter-clockwise on screen, GL's front.
#pragma once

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

/// Levels of detail of the round shapes: 0 is the finest (24 segments around, 16 rings),
/// 1 has 12 x 8, 2 has 8 x 6. Box, plane and quad have one level.
inline constexpr int kMeshDetailCount = 3;
int mesh_detail_levels(MeshKind kind);
/// `detail` is clamped to the shape's levels.
MeshData build_mesh(MeshKind kind, int detail = 0);

}  // namespace dg
