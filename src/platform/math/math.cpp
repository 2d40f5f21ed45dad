/*
 * Builds rotations from angles, axes and directions, reads them back as Euler angles, blends them,
 * and fills the 4x4 matrices used for transforms and cameras. Most constructions bring their
 * inputs to unit length first, and degenerate ones such as a zero quaternion, a zero forward or a
 * singular matrix mostly fall back to the identity instead of dividing by zero. Sines and their
 * inverses go through the rounding helpers below, so a direct float call here would break replay
 * agreement between builds. Nothing is kept between calls except in SlerpArc, whose constructor
 * prepares what at() reads.
 */
#include "platform/math/math.h"

#include <algorithm>

namespace dg {

namespace {
// Sine, cosine and their inverses through double precision, rounded once to float. The
// float versions of the C library differ between libraries in the last bit (the browser
// build's is not the desktop's), and a replay recorded in one must play back in the other;
// the double versions are within an ulp of the true value everywhere, so after rounding to
// float the results agree except in the rarest ties.
float sin_f(float x) { return float(std::sin(double(x))); }
float cos_f(float x) { return float(std::cos(double(x))); }
float asin_f(float x) { return float(std::asin(double(x))); }
float acos_f(float x) { return float(std::acos(double(x))); }
float atan2_f(float y, float x) { return float(std::atan2(double(y), double(x))); }
float tan_f(float x) { return float(std::tan(double(x))); }
}  // namespace

// A negative size extends back from the origin: x 10 with width -4 covers 6 up to but not
// including 10. A zero width or height contains no point.
bool Rect::contains(Vec2 p) const {
    float x0 = width < 0 ? x + width : x, x1 = width < 0 ? x : x + width;
    float y0 = height < 0 ? y + height : y, y1 = height < 0 ? y : y + height;
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

Quat Quat::inverse() const {
    float n = x * x + y * y + z * z + w * w;
    // Dividing the conjugate by the squared length also inverts non-unit quaternions; zero has no
    // inverse.
    if (n <= 0) return identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n <= 1e-12f) return identity();
    return {x / n, y / n, z / n, w / n};
}

Quat Quat::angle_axis(float degrees, Vec3 axis) {
    Vec3 a = axis.normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = sin_f(h);
    return {a.x * s, a.y * s, a.z * s, cos_f(h)};
}

Quat Quat::euler(float ex, float ey, float ez) {
    // Turns about one axis are the common case (spinners, yaw-only steering): skip the rest.
    auto axis = [](float deg, int i) {
        float h = deg * kDeg2Rad * 0.5f;
        Quat q{0, 0, 0, cos_f(h)};
        (&q.x)[i] = sin_f(h);
        return q;
    };
    Quat q = ez != 0 ? axis(ez, 2) : identity();
    // Each later turn multiplies on the left, so it applies after the ones already in q. With
    // euler(0, 90, 0) no product is computed and q is just the y turn, about (0, 0.707, 0, 0.707).
    if (ex != 0) q = axis(ex, 0) * q;
    if (ey != 0) q = axis(ey, 1) * q;
    return q;
}

// fmod keeps the sign of its input, so -90 stays -90 and becomes 270. The last test matters for
// tiny negatives: -1e-6 + 360 rounds to 360 exactly, which must become 0.
static float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// Works from elements of the matrix Ry * Rx * Rz, where m12 is -sin x and the other ratios give
// the tangents of y and z. Since asin covers only -90 to 90, the same rotation may return as other
// numbers: euler(100, 0, 0) reads back as about (80, 180, 180).
Vec3 Quat::euler_angles() const {
    Quat q = normalized();
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    // Rounding can push the sine just past 1, where asin would give NaN.
    float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ax = asin_f(sx);
    float ay, az;
    if (std::fabs(sx) < 0.99999f) {
        ay = atan2_f(m02, m22);
        az = atan2_f(m10, m11);
    } else {
        // With x within about 0.26 degrees of straight up or down, y and z turn about nearly the
        // same axis and the usual ratios approach 0/0. The whole turn is given to y and z is set
        // to 0.
        float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        float m20 = 2 * (q.x * q.z - q.w * q.y);
        ay = atan2_f(-m20, m00);
        az = 0;
    }
    return {wrap360(ax * kRad2Deg), wrap360(ay * kRad2Deg), wrap360(az * kRad2Deg)};
}

static Quat from_basis(Vec3 r, Vec3 u, Vec3 f) {
    // Columns r, u, f of a rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    // The branches choose a component that is safely large, since s is four times it and divides
    // the others. For a half turn about x the diagonal is (1, -1, -1): the trace formula would
    // divide by zero, while the m00 branch gets s = 4 and q = (1, 0, 0, 0). The columns must be
    // orthonormal.
    float tr = m00 + m11 + m22;
    Quat q;
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::look_rotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.length_squared() < 1e-12f) return identity();
    Vec3 r = cross(up, f);
    if (r.length_squared() < 1e-12f) {
        // forward parallel to up: pick any perpendicular right axis
        r = cross(Vec3::forward(), f);
        // Reached when up and forward both lie along z, so neither cross product yields an axis.
        if (r.length_squared() < 1e-12f) r = Vec3::right();
    }
    r = r.normalized();
    // Up is rebuilt from the other two axes, so a tilted `up` argument still gives a perpendicular
    // basis.
    Vec3 u = cross(f, r);
    return from_basis(r, u, f);
}

Quat Quat::from_to(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    float d = dot(a, b);
    if (d >= 1.0f - 1e-7f) return identity();
    // Opposite directions leave both the cross product and 1 + d near zero, so a half turn about
    // any perpendicular axis is used. Crossing with right fails only when a lies along x, hence
    // the second try.
    if (d <= -1.0f + 1e-7f) {
        Vec3 axis = cross(Vec3::right(), a);
        if (axis.length_squared() < 1e-8f) axis = cross(Vec3::up(), a);
        return angle_axis(180.0f, axis);
    }
    Vec3 c = cross(a, b);
    // The cross product has length sin and w is 1 + cos, which is the half-angle quaternion scaled
    // by 2 cos(half), so normalising finishes it without trigonometry. At 90 degrees both parts
    // are 1 and become 0.707.
    return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

SlerpArc::SlerpArc(Quat a, Quat b, bool angles) : a_(a), b_(b) {
    float d = dot(a, b);
    // q and -q are the same rotation; flipping one keeps the blend on the shorter arc.
    if (d < 0) {
        b_ = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Below about 1.8 degrees of arc the sine is too small to divide by well. This also catches a
    // dot rounded above 1 before it reaches acos.
    near_ = d > 0.9995f;
    if (near_ || !angles) return;
    th_ = acos_f(d);
    s_ = sin_f(th_);
}

Quat SlerpArc::at(float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    const Quat a = a_, b = b_;
    if (near_) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    // All the way to b (a full-weight pose): the weights below are exactly 0 and 1, so
    // no sines are needed; the sums are written as they would be, signed zeros and all.
    if (t == 1)
        return Quat{a.x * 0.0f + b.x, a.y * 0.0f + b.y, a.z * 0.0f + b.z, a.w * 0.0f + b.w}
            .normalized();
    // s_ is at least about 0.03 here, because near pairs have already returned. For an arc of 90
    // degrees and t = 0.5 both weights are 0.707.
    float wa = sin_f((1 - t) * th_) / s_, wb = sin_f(t * th_) / s_;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                a.w * wa + b.w * wb}
        .normalized();
}

Quat slerp(Quat a, Quat b, float t) {
    // Clamped before the comparison, so any t above 1 also skips the angle work.
    t = std::clamp(t, 0.0f, 1.0f);
    return SlerpArc(a, b, t != 1.0f).at(t);
}

float angle_between(Quat a, Quat b) {
    // The absolute value treats q and -q as equal, and the dot is the cosine of half the angle,
    // hence the doubling below. The result lies in 0 to 180.
    float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
    return 2.0f * acos_f(d) * kRad2Deg;
}

// Scales first, then rotates, then translates: each rotated axis is a column multiplied by its own
// scale factor.
Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    Quat q = r.normalized();
    Mat4 out;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    out.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    out.m[0][1] = (2 * (xy + wz)) * s.x;
    out.m[0][2] = (2 * (xz - wy)) * s.x;
    out.m[0][3] = 0;
    out.m[1][0] = (2 * (xy - wz)) * s.y;
    out.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    out.m[1][2] = (2 * (yz + wx)) * s.y;
    out.m[1][3] = 0;
    out.m[2][0] = (2 * (xz + wy)) * s.z;
    out.m[2][1] = (2 * (yz - wx)) * s.z;
    out.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    out.m[2][3] = 0;
    out.m[3][0] = t.x;
    out.m[3][1] = t.y;
    out.m[3][2] = t.z;
    out.m[3][3] = 1;
    return out;
}

Mat4 Mat4::perspective(float fov_y_deg, float aspect, float n, float f) {
    Mat4 o;
    float t = 1.0f / tan_f(fov_y_deg * kDeg2Rad * 0.5f);
    o.m[0][0] = t / (aspect > 0 ? aspect : 1);
    o.m[1][1] = t;
    // Together with the -2fn term and w = z, this maps near to -1 and far to 1. With n = 1 and f =
    // 3 the terms are 2 and -3, so z = 1 gives -1/1 and z = 3 gives 3/3. The planes must differ.
    o.m[2][2] = (f + n) / (f - n);
    o.m[2][3] = 1;
    o.m[3][2] = -2 * f * n / (f - n);
    o.m[3][3] = 0;
    return o;
}

Mat4 Mat4::view(Vec3 pos, Quat rot) {
    Quat inv = rot.normalized().conjugate();
    Mat4 r = rotation(inv);
    // The view maps p to inv * (p - pos), so the translation is the rotated -pos. An unrotated
    // camera at z = -5 sees the origin at depth 5.
    Vec3 t = inv * (-pos);
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Mat4 Mat4::inverse() const {
    const float* a = &m[0][0];
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
             a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
             a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
              a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
              a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the cofactors already computed, expanding along the first column.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 o;
    // A singular matrix returns the identity. The threshold is absolute, so a uniform scale of
    // 1e-7, with determinant 1e-21, counts as singular too.
    if (std::fabs(det) < 1e-20f) return o;
    float* d = &o.m[0][0];
    for (int i = 0; i < 16; ++i) d[i] = inv[i] / det;
    return o;
}

// If lo exceeds hi, the result is hi.
float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

float move_towards(float a, float b, float step) {
    // Returning b itself prevents overshoot and lets callers test for arrival exactly: from 0 to 5
    // by 2 gives 2, 4, 5.
    if (std::fabs(b - a) <= step) return b;
    return a + (b > a ? step : -step);
}

}  // namespace dg
