/*
 * Builds the vertex and index lists of the built-in shapes on the CPU. build_mesh clamps the level
 * of detail, puts its segment and ring counts into a fresh Builder, passes that to the one
 * generator for the shape and moves the finished mesh out. Generators append vertices before the
 * triangles that use them, because tri reads positions and normals back to settle the winding.
 * Normals must therefore point outward: they decide which side is the front as well as the
 * shading.
 */
#include "platform/render/mesh_internal.h"

#include <algorithm>
#include <cmath>

namespace dg {

namespace {

// Segments around the y axis and rings pole to pole, per level of detail (0 the finest).
constexpr int kSegmentsAt[kMeshDetailCount] = {24, 12, 8};
// Counts the bands between the poles, so a sphere has one more row of vertices than this. Keep
// each count even: capsule splits at half of it, and 8 of 16 lands on phi = pi / 2, the equator.
constexpr int kRingsAt[kMeshDetailCount] = {16, 8, 6};
// The ground plane is a grid, so that what is worked out per vertex (light, fog) follows
// the distance closely enough across a big plane.
constexpr int kPlaneCells = 8;

struct Builder {
    MeshData m;
    int segments = kSegmentsAt[0];
    int rings = kRingsAt[0];
    uint16_t vertex(Vec3 p, Vec3 n, Vec2 uv) {
        m.vertices.push_back({p, n, uv});
        // Indices are 16 bits wide, so a mesh can hold 65536 vertices before this cast wraps. The
        // largest here, the finest capsule, has 18 rows of 25, which is 450.
        return uint16_t(m.vertices.size() - 1);
    }
    // Adds a triangle, turning it so its winding matches the mesh convention for the
    // averaged vertex normal (so generators need not think about orientation).
    void tri(uint16_t a, uint16_t b, uint16_t c) {
        const MeshVertex &va = m.vertices[a], &vb = m.vertices[b], &vc = m.vertices[c];
        Vec3 face = cross(vb.position - va.position, vc.position - va.position);
        Vec3 n = va.normal + vb.normal + vc.normal;
        if (face.length_squared() < 1e-14f) return;  // degenerate (poles)
        if (dot(face, n) > 0) std::swap(b, c);       // left-handed: front faces have cross = -n
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    // The corners must follow the outline, in either direction, since the split runs along a-c.
    // Each half settles its own winding in tri.
    void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }
};

void box(Builder& b) {
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vec3 n : normals) {
        // Any axis not parallel to n will do for u; the y faces need x, because cross(n, u) would
        // be zero with y. For n = (1, 0, 0), u is (0, 1, 0) and v is (0, 0, 1).
        Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        Vec3 v = cross(n, u);
        Vec3 c = n * 0.5f;
        uint16_t i0 = b.vertex(c - u * 0.5f - v * 0.5f, n, {0, 1});
        uint16_t i1 = b.vertex(c + u * 0.5f - v * 0.5f, n, {1, 1});
        uint16_t i2 = b.vertex(c + u * 0.5f + v * 0.5f, n, {1, 0});
        uint16_t i3 = b.vertex(c - u * 0.5f + v * 0.5f, n, {0, 0});
        b.quad(i0, i1, i2, i3);
    }
}

// Latitude-longitude rings; `offset(i)` lifts ring i (the capsule's two halves).
template <class Rings>
void lat_long(Builder& b, const Rings& rings) {
    const int segments = b.segments;
    int first = int(b.m.vertices.size());
    int n = int(rings.size());
    for (int r = 0; r < n; ++r) {
        // phi is the angle down from +y. The lift moves the position only, so the normal stays
        // that of the sphere.
        float phi = rings[r].first, lift = rings[r].second;
        // The last column repeats the first one's positions with u = 1 instead of 0; sharing them
        // would squeeze the whole texture backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            float theta = 2 * kPi * float(s) / segments;
            Vec3 nrm{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            b.vertex(nrm * 0.5f + Vec3{0, lift, 0}, nrm,
                     {float(s) / segments, float(r) / float(n - 1)});
        }
    }
    for (int r = 0; r + 1 < n; ++r)
        for (int s = 0; s < segments; ++s) {
            auto at = [&](int rr, int ss) { return uint16_t(first + rr * (segments + 1) + ss); };
            // In a pole row two corners coincide, so tri drops one half of the quad. The finest
            // sphere keeps 2 * 24 * 16 - 48 = 720 triangles.
            b.quad(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
        }
}

void sphere(Builder& b) {
    const int ring_count = b.rings;
    std::vector<std::pair<float, float>> rings;
    for (int r = 0; r <= ring_count; ++r) rings.push_back({kPi * float(r) / ring_count, 0.0f});
    lat_long(b, rings);
}

void capsule(Builder& b) {
    const int ring_count = b.rings;
    std::vector<std::pair<float, float>> rings;
    // The equator row is pushed twice, lifted by 0.5 here and by -0.5 below, and the quads between
    // the two copies form the straight wall.
    for (int r = 0; r <= ring_count / 2; ++r) rings.push_back({kPi * float(r) / ring_count, 0.5f});
    for (int r = ring_count / 2; r <= ring_count; ++r) rings.push_back({kPi * float(r) / ring_count, -0.5f});
    lat_long(b, rings);
}

void cap(Builder& b, float y, Vec3 n) {
    const int segments = b.segments;
    // The cap has its own rim vertices, since those of the side carry sideways normals and would
    // round off the edge's shading.
    uint16_t centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
    int first = int(b.m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float t = 2 * kPi * float(s) / segments;
        float c = std::cos(t), sn = std::sin(t);
        b.vertex({c * 0.5f, y, sn * 0.5f}, n, {0.5f + c * 0.5f, 0.5f - sn * 0.5f});
    }
    for (int s = 0; s < segments; ++s) b.tri(centre, uint16_t(first + s), uint16_t(first + s + 1));
}

void cylinder(Builder& b) {
    const int segments = b.segments;
    int first = int(b.m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float t = 2 * kPi * float(s) / segments;
        Vec3 n{std::cos(t), 0, std::sin(t)};
        float u = float(s) / segments;
        b.vertex({n.x * 0.5f, 1, n.z * 0.5f}, n, {u, 0});
        b.vertex({n.x * 0.5f, -1, n.z * 0.5f}, n, {u, 1});
    }
    for (int s = 0; s < segments; ++s) {
        auto i = [&](int k) { return uint16_t(first + k); };
        // Top and bottom vertices alternate, so column s has its top at 2s and its bottom at 2s +
        // 1.
        b.quad(i(2 * s), i(2 * s + 2), i(2 * s + 3), i(2 * s + 1));
    }
    cap(b, 1, {0, 1, 0});
    cap(b, -1, {0, -1, 0});
}

void cone(Builder& b) {
    const int segments = b.segments;
    // Side normal of a cone of radius r and height h: (cos t * h, r, sin t * h) normalised.
    for (int s = 0; s < segments; ++s) {
        float t0 = 2 * kPi * float(s) / segments, t1 = 2 * kPi * float(s + 1) / segments;
        float tm = (t0 + t1) * 0.5f;
        auto nrm = [](float t) { return Vec3{std::cos(t), 0.5f, std::sin(t)}.normalized(); };
        // The tip has no single normal, so each segment gets its own apex vertex with the normal
        // of its middle angle.
        uint16_t apex = b.vertex({0, 0.5f, 0}, nrm(tm), {0.5f, 0});
        uint16_t a = b.vertex({std::cos(t0) * 0.5f, -0.5f, std::sin(t0) * 0.5f}, nrm(t0),
                              {float(s) / segments, 1});
        uint16_t c = b.vertex({std::cos(t1) * 0.5f, -0.5f, std::sin(t1) * 0.5f}, nrm(t1),
                              {float(s + 1) / segments, 1});
        b.tri(apex, a, c);
    }
    cap(b, -0.5f, {0, -1, 0});
}

void plane(Builder& b) {
    Vec3 n{0, 1, 0};
    const int c = kPlaneCells;
    for (int j = 0; j <= c; ++j)
        for (int i = 0; i <= c; ++i) {
            float u = float(i) / c, v = float(j) / c;
            b.vertex({-5 + 10 * u, 0, -5 + 10 * v}, n, {u, 1 - v});
        }
    // Counts from vertex 0, so unlike the other generators this one needs an empty builder.
    auto at = [&](int i, int j) { return uint16_t(j * (c + 1) + i); };
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < c; ++i) b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
}

void quad(Builder& b) {
    Vec3 n{0, 0, -1};
    uint16_t i0 = b.vertex({-0.5f, -0.5f, 0}, n, {0, 1});
    uint16_t i1 = b.vertex({0.5f, -0.5f, 0}, n, {1, 1});
    uint16_t i2 = b.vertex({0.5f, 0.5f, 0}, n, {1, 0});
    uint16_t i3 = b.vertex({-0.5f, 0.5f, 0}, n, {0, 0});
    b.quad(i0, i1, i2, i3);
}

}  // namespace

int mesh_detail_levels(MeshKind kind) {
    switch (kind) {
        case MeshKind::Sphere:
        case MeshKind::Capsule:
        case MeshKind::Cylinder:
        case MeshKind::Cone: return kMeshDetailCount;
        default: return 1;
    }
}

MeshData build_mesh(MeshKind kind, int detail) {
    Builder b;
    // Must precede the table lookups: level 5 becomes 2 for a sphere and 0 for a box.
    detail = std::clamp(detail, 0, mesh_detail_levels(kind) - 1);
    b.segments = kSegmentsAt[detail];
    b.rings = kRingsAt[detail];
    switch (kind) {
        case MeshKind::Box: box(b); break;
        case MeshKind::Sphere: sphere(b); break;
        case MeshKind::Capsule: capsule(b); break;
        case MeshKind::Cylinder: cylinder(b); break;
        case MeshKind::Cone: cone(b); break;
        case MeshKind::Plane: plane(b); break;
        case MeshKind::Quad: quad(b); break;
    }
    // A member is not moved implicitly on return, so without std::move both vectors would be
    // copied.
    return std::move(b.m);
}

}  // namespace dg
