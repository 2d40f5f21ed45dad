// A uniform grid of axis-aligned boxes over the ground plane (x, z), for casting many rays
// in one frame through a crowd: a camp of thousands of soldiers, each casting its damage
// ray. A ray walks only the columns it crosses, near the start first, and skips a column
// whose boxes all lie above or below it there; the broadphase tree costs a descent of
// its whole depth per ray instead, with a cache miss at nearly every level.
//
// Decisions
// - Built from scratch (counting sort, no allocation once the vectors have grown): the
//   physics world rebuilds it at most once per frame and step, only when a frame casts
//   enough rays to pay for it.
// - The cell size follows the crowd: about one and a half of the usual box's footprint,
//   larger where the boxes are sparse, with no more than about four cells per box. A box
//   far larger than the usual one (ground, buildings, the player's station) is kept off
//   the grid on a list that every ray tests first.
// - Boxes are entered into every cell they overlap, widened by a hundredth of a unit so
//   that rounding in the walk never skips a box the ray passes through. Boxes that are
//   not finite go on the big list.
// - walk() hands each box over once per ray (stamps), with where the ray enters it; the
//   order is the walk's own (big boxes, then column by column), not strictly by entry.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace dg {

/// An axis-aligned box: lowest and highest corner.
struct GridBox {
    float lo[3];
    float hi[3];
};

class RayGrid {
public:
    /// The boxes the grid is built from: fill (or change) them, then build(). The ids
    /// walk() reports are indices into this list.
    std::vector<GridBox>& boxes() { return boxes_; }
    /// Rebuilds the grid from boxes().
    void build();

    /// Calls visit(id, entry) once for each box the segment from -> to enters, where
    /// `entry` is the fraction of the segment at which it enters (0 when it starts inside).
    /// Stops once the next column is entered beyond limit(), which is asked again before
    /// each column and each box and may shrink as boxes are visited; boxes entered beyond
    /// it are not reported.
    template <class Limit, class Visit>
    void walk(const float from[3], const float to[3], Limit limit, Visit visit);

    size_t box_count() const { return boxes_.size(); }
    /// Boxes on the list every ray tests (diagnostics and tests).
    size_t big_count() const { return big_.size(); }

private:
    /// Where the segment enters box `b`, as a fraction; above 1 when it misses.
    struct Slabs {
        float from[3], inv[3];
        float entry(const GridBox& b) const {
            float t_near = 0, t_far = 1;
            for (int i = 0; i < 3; ++i) {
                float t1 = (b.lo[i] - from[i]) * inv[i], t2 = (b.hi[i] - from[i]) * inv[i];
                if (inv[i] < 0) std::swap(t1, t2);
                t_near = std::max(t_near, t1);
                t_far = std::min(t_far, t2);
            }
            return t_near > t_far ? 2 : t_near;
        }
    };
    template <class Limit, class Visit>
    void offer(uint32_t id, const Slabs& s, Limit& limit, Visit& visit) {
        if (stamp_[id] == query_) return;
        stamp_[id] = query_;
        float t = s.entry(boxes_[id]);
        if (t <= 1 && t <= limit()) visit(int(id), t);
    }

    std::vector<GridBox> boxes_;
    std::vector<uint32_t> big_;
    std::vector<uint32_t> cell_start_;  ///< cells + 1 offsets into cell_boxes_
    std::vector<uint32_t> cell_boxes_;
    std::vector<float> cell_ylo_, cell_yhi_;
    std::vector<uint32_t> stamp_;
    std::vector<float> scratch_;
    std::vector<uint32_t> fill_;
    uint32_t query_ = 0;
    float x0_ = 0, z0_ = 0, cell_ = 1;
    float y0_ = 0, y1_ = 0;  ///< lowest and highest point of the boxes on the grid
    int nx_ = 0, nz_ = 0;
};

template <class Limit, class Visit>
void RayGrid::walk(const float from[3], const float to[3], Limit limit, Visit visit) {
    if (++query_ == 0) {  // the stamps wrapped: start them afresh
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        query_ = 1;
    }
    Slabs s;
    float d[3];
    for (int i = 0; i < 3; ++i) {
        s.from[i] = from[i];
        d[i] = to[i] - from[i];
        s.inv[i] = d[i] == 0 ? 1e30f : 1 / d[i];
    }
    for (uint32_t id : big_) offer(id, s, limit, visit);
    if (nx_ == 0) return;

    // The part of the segment within the grid's box (its rectangle, and the heights
    // between its lowest and highest box: a ray that rises over the crowd soon leaves it).
    const float gx1 = x0_ + float(nx_) * cell_, gz1 = z0_ + float(nz_) * cell_;
    float ta = 0, tb = 1;
    const float lo[3] = {x0_, y0_, z0_}, hi[3] = {gx1, y1_, gz1};
    const int axis[3] = {0, 1, 2};
    for (int k = 0; k < 3; ++k) {
        int i = axis[k];
        if (d[i] == 0) {
            if (from[i] < lo[k] || from[i] > hi[k]) return;
            continue;
        }
        float t1 = (lo[k] - from[i]) * s.inv[i], t2 = (hi[k] - from[i]) * s.inv[i];
        if (t1 > t2) std::swap(t1, t2);
        ta = std::max(ta, t1);
        tb = std::min(tb, t2);
    }
    if (ta > tb) return;

    // Column by column (a 2D digital differential analyser in t).
    const float px = from[0] + d[0] * ta, pz = from[2] + d[2] * ta;
    int ix = std::clamp(int(std::floor((px - x0_) / cell_)), 0, nx_ - 1);
    int iz = std::clamp(int(std::floor((pz - z0_) / cell_)), 0, nz_ - 1);
    const int sx = d[0] > 0 ? 1 : -1, sz = d[2] > 0 ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    const float dtx = d[0] == 0 ? inf : cell_ * std::fabs(s.inv[0]);
    const float dtz = d[2] == 0 ? inf : cell_ * std::fabs(s.inv[2]);
    float tx = d[0] == 0 ? inf : (x0_ + float(ix + (sx > 0)) * cell_ - from[0]) * s.inv[0];
    float tz = d[2] == 0 ? inf : (z0_ + float(iz + (sz > 0)) * cell_ - from[2]) * s.inv[2];
    // Rounding room for the heights of the ray over a column.
    const float y_room = 0.01f + 1e-4f * std::fabs(d[1]);
    float t = ta;
    for (;;) {
        if (t > limit()) return;
        const float t_next = std::min({tx, tz, tb});
        const uint32_t c = uint32_t(iz * nx_ + ix);
        const uint32_t b = cell_start_[c], e = cell_start_[c + 1];
        if (b != e) {
            float y0 = from[1] + d[1] * t, y1 = from[1] + d[1] * t_next;
            if (y0 > y1) std::swap(y0, y1);
            if (y1 + y_room >= cell_ylo_[c] && y0 - y_room <= cell_yhi_[c])
                for (uint32_t k = b; k < e; ++k) offer(cell_boxes_[k], s, limit, visit);
        }
        if (t_next >= tb) return;
        if (tx <= tz) {
            ix += sx;
            t = tx;
            tx += dtx;
            if (ix < 0 || ix >= nx_) return;
        } else {
            iz += sz;
            t = tz;
            tz += dtz;
            if (iz < 0 || iz >= nz_) return;
        }
    }
}

}  // namespace dg
