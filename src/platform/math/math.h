// Small vector, quaternion and matrix types with the game's conventions.
//
// Coordinates are left-handed, y up, z forward. Angles are degrees at every interface.
// Euler angles (x, y, z) compose z first, then x, then y: euler(x, y, z) = Ry * Rx * Rz.
// Quaternion products are written in application order from the right: (a * b) * v turns v
// by b first, then by a; turning an object about its local axes multiplies its rotation on
// the right. Euler angles read back from a rotation lie in [0, 360).
//
// glm measures faster on the hot paths (bench/math_bench.cpp, figures in bench/README.md),
// so these types are to become thin wrappers over it; until then they are hand-written.
#pragma once

#include <cmath>
#include <cstdint>

namespace dg {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float length_squared() const { return x * x + y * y + z * z; }
    Vec3 normalized() const { float l = length(); return l > 1e-12f ? *this / l : Vec3{}; }
    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
};
constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
Vec3 lerp(Vec3 a, Vec3 b, float t);

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vec4&) const = default;
};

/// RGBA colour, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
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
Quat operator*(Quat a, Quat b);
Vec3 operator*(Quat q, Vec3 v);
float dot(Quat a, Quat b);
/// Spherical interpolation, t clamped to [0, 1], along the shorter arc.
Quat slerp(Quat a, Quat b, float t);
/// Angle in degrees between two rotations.
float angle_between(Quat a, Quat b);

/// Column-major 4x4 matrix (m[col][row]), for rendering and transforms.
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Mat4 identity() { return {}; }
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    static Mat4 rotation(Quat r) { return trs({}, r, Vec3::one()); }
    /// Left-handed perspective, vertical fov in degrees, depth mapped to [-1, 1].
    static Mat4 perspective(float fov_y_deg, float aspect, float near_z, float far_z);
    /// World-to-view for a camera at `pos` with rotation `rot` (view looks down +z).
    static Mat4 view(Vec3 pos, Quat rot);
    Mat4 inverse() const;
    Vec3 transform_point(Vec3 p) const;
    Vec3 transform_direction(Vec3 d) const;
    Vec4 transform(Vec4 v) const;
};
Mat4 operator*(const Mat4& a, const Mat4& b);

float clampf(float v, float lo, float hi);
/// Moves `a` toward `b` by at most `step`.
float move_towards(float a, float b, float step);

}  // namespace dg
