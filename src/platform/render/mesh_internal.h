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

MeshData build_mesh(MeshKind kind);

}  // namespace dg
