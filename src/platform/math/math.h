// Vector, quaternion and matrix types with the game's conventions, built on glm.
//
// Coordinates are left-handed, y up, z forward. Angles are degrees at every interface.
// Euler angles (x, y, z) compose z first, then x, then y: euler(x, y, z) = Ry * Rx * Rz.
// Quaternion products are written in application order from the right: (a * b) * v turns v
// by b first, then by a; turning an object about its local axes multiplies its rotation on
// the right. Euler angles read back from a rotation lie in [0, 360).
//
// The types keep their names and fields (x, y, z; r, g, b, a; m[col][row]) and share glm's
// memory layout: to_glm() and the explicit constructors from glm types convert both ways.
// Vector arithmetic, dot, cross, lengths and the matrix product are glm's, inline here.
// Our conventions (Euler angles, look and from-to rotations, TRS, view and projection
// matrices) are thin named functions in math.cpp. So is every operation where glm's formula
// rounds differently from the one the game's state was made with (the quaternion product
// and rotation, normalising, slerp, the matrix inverse, a matrix turning a vector), on
// glm's vectors where it uses them: glm sums those terms in another order, which would
// move the last bit of positions and rotations, and with them replays and report figures.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include <glm/ext/quaternion_float.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace dg {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr explicit Vec2(const glm::vec2& g) : x(g.x), y(g.y) {}
    constexpr glm::vec2 to_glm() const { return {x, y}; }
    constexpr Vec2 operator+(Vec2 o) const { return Vec2(to_glm() + o.to_glm()); }
    constexpr Vec2 operator-(Vec2 o) const { return Vec2(to_glm() - o.to_glm()); }
    constexpr Vec2 operator*(float s) const { return Vec2(to_glm() * s); }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return glm::length(to_glm()); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vec3(const glm::vec3& g) : x(g.x), y(g.y), z(g.z) {}
    constexpr glm::vec3 to_glm() const { return {x, y, z}; }
    constexpr Vec3 operator+(Vec3 o) const { return Vec3(to_glm() + o.to_glm()); }
    constexpr Vec3 operator-(Vec3 o) const { return Vec3(to_glm() - o.to_glm()); }
    constexpr Vec3 operator-() const { return Vec3(-to_glm()); }
    constexpr Vec3 operator*(float s) const { return Vec3(to_glm() * s); }
    constexpr Vec3 operator/(float s) const { return Vec3(to_glm() / s); }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return glm::length(to_glm()); }
    float length_squared() const { return glm::dot(to_glm(), to_glm()); }
    Vec3 normalized() const { float l = length(); return l > 1e-12f ? *this / l : Vec3{}; }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
inline float dot(Vec3 a, Vec3 b) { return glm::dot(a.to_glm(), b.to_glm()); }
inline Vec3 cross(Vec3 a, Vec3 b) { return Vec3(glm::cross(a.to_glm(), b.to_glm())); }
/// Component by component.
constexpr Vec3 scale(Vec3 a, Vec3 b) { return Vec3(a.to_glm() * b.to_glm()); }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr glm::vec4 to_glm() const { return {x, y, z, w}; }
    constexpr bool operator==(const Vec4&) const = default;
};

/// RGBA colour, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr glm::vec4 to_glm() const { return {r, g, b, a}; }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

/// Screen rectangle (x, y, width, height). Whether y grows up or down is the user's
/// convention: GUI rectangles are top-left with y down, pointer positions bottom-left.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    /// Containment as engines usually test it: min inclusive, max exclusive; negative
    /// sizes are normalised first.
    bool contains(Vec2 p) const;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr bool operator==(const Quat&) const = default;
    /// The same rotation as glm's quaternion (whose constructor takes w first).
    glm::quat to_glm() const { return glm::quat(w, x, y, z); }
    static constexpr Quat identity() { return {0, 0, 0, 1}; }
    Quat conjugate() const { return {-x, -y, -z, w}; }
    Quat inverse() const;
    Quat normalized() const;
    /// Rotation by `degrees` about `axis` (need not be unit length).
    static Quat angle_axis(float degrees, Vec3 axis);
    /// z, then x, then y (degrees).
    static Quat euler(float x, float y, float z);
    static Quat euler(Vec3 e) { return euler(e.x, e.y, e.z); }
    /// Euler angles in degrees, each in [0, 360), inverse of euler().
    Vec3 euler_angles() const;
    /// Rotation whose forward (z) axis points along `forward` and whose up is as close to
    /// `up` as possible. A zero forward gives the identity.
    static Quat look_rotation(Vec3 forward, Vec3 up = Vec3::up());
    /// Shortest rotation turning direction `from` into direction `to`.
    static Quat from_to(Vec3 from, Vec3 to);
};
/// Hamilton product; each component sums its four terms in this order.
inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
/// Turns v by q (unit): v + 2w (u x v) + u x (2 u x v), with u the vector part.
inline Vec3 operator*(Quat q, Vec3 v) {
    const glm::vec3 u(q.x, q.y, q.z), gv = v.to_glm();
    const glm::vec3 t = glm::cross(u, gv) * 2.0f;
    return Vec3(gv + t * q.w + glm::cross(u, t));
}
float dot(Quat a, Quat b);
/// Spherical interpolation, t clamped to [0, 1], along the shorter arc.
Quat slerp(Quat a, Quat b, float t);

/// slerp(a, b, t) for many t between one pair of rotations: the arc's angle is worked out
/// once (an animation key and the next), and at(t) gives exactly what slerp(a, b, t) gives.
class SlerpArc {
public:
    SlerpArc() = default;
    SlerpArc(Quat a, Quat b) : SlerpArc(a, b, true) {}
    Quat at(float t) const;

private:
    friend Quat slerp(Quat a, Quat b, float t);
    /// `angles` false: only at(1) will be asked, which needs no angle.
    SlerpArc(Quat a, Quat b, bool angles);
    Quat a_, b_;  ///< b_ on a's side of the sphere (negated when the pair is more than 90 degrees apart)
    float th_ = 0, s_ = 1;  ///< the angle between a_ and b_, and its sine
    bool near_ = true;     ///< close enough to blend linearly
};
/// Angle in degrees between two rotations.
float angle_between(Quat a, Quat b);

/// Column-major 4x4 matrix (m[col][row]), for rendering and transforms.
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Mat4() = default;
    explicit Mat4(const glm::mat4& g) { std::memcpy(m, &g, sizeof m); }
    glm::mat4 to_glm() const {
        glm::mat4 g;
        std::memcpy(&g, m, sizeof m);
        return g;
    }
    static Mat4 identity() { return {}; }
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    static Mat4 rotation(Quat r) { return trs({}, r, Vec3::one()); }
    /// Left-handed perspective, vertical fov in degrees, depth mapped to [-1, 1].
    static Mat4 perspective(float fov_y_deg, float aspect, float near_z, float far_z);
    /// World-to-view for a camera at `pos` with rotation `rot` (view looks down +z).
    static Mat4 view(Vec3 pos, Quat rot);
    Mat4 inverse() const;
    /// The columns summed in order, c0 x + c1 y + c2 z + c3 w (glm's product sums in pairs).
    Vec4 transform(Vec4 v) const {
        const glm::mat4 g = to_glm();
        const glm::vec4 r = g[0] * v.x + g[1] * v.y + g[2] * v.z + g[3] * v.w;
        return {r.x, r.y, r.z, r.w};
    }
    Vec3 transform_point(Vec3 p) const {
        Vec4 r = transform({p.x, p.y, p.z, 1});
        return {r.x, r.y, r.z};
    }
    Vec3 transform_direction(Vec3 d) const {
        Vec4 r = transform({d.x, d.y, d.z, 0});
        return {r.x, r.y, r.z};
    }
};
inline Mat4 operator*(const Mat4& a, const Mat4& b) { return Mat4(a.to_glm() * b.to_glm()); }

static_assert(sizeof(Vec2) == sizeof(glm::vec2) && sizeof(Vec3) == sizeof(glm::vec3) &&
              sizeof(Vec4) == sizeof(glm::vec4) && sizeof(Quat) == sizeof(glm::quat) &&
              sizeof(Mat4) == sizeof(glm::mat4));

float clampf(float v, float lo, float hi);
/// Moves `a` toward `b` by at most `step`.
float move_towards(float a, float b, float step);

}  // namespace dg
