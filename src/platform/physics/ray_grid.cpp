/*
 * Sorts boxes into the columns of a ground grid, so that walk() tests few of them per ray. build()
 * measures the median footprint, sets aside boxes that are not finite or are over eight times that
 * wide, fits a rectangle round the rest, picks a cell size and fills flat arrays in two passes,
 * one counting and one placing. Ids are indices into boxes_, so after that list changes build()
 * must run before the next walk().
 */
#include "platform/physics/ray_grid.h"

namespace dg {

namespace {
constexpr float kPad = 0.01f;          // units each box is widened by in the cells
constexpr float kBigFootprint = 8;     // times the usual footprint: kept off the grid
constexpr size_t kCellsPerBox = 4;     // at most, on average
constexpr int kMaxCellsPerSide = 4096;

float footprint(const GridBox& b) { return std::max(b.hi[0] - b.lo[0], b.hi[2] - b.lo[2]); }

bool finite_box(const GridBox& b) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b.lo[i]) || !std::isfinite(b.hi[i])) return false;
    return true;
}
}  // namespace

void RayGrid::build() {
    big_.clear();
    stamp_.assign(boxes_.size(), 0u);
    // walk() raises query_ before comparing stamps, so a stamp of 0 never counts as already
    // visited.
    query_ = 0;
    // With nx_ at 0 walk() stops after the big list, which keeps the early returns below valid.
    nx_ = nz_ = 0;
    cell_start_.assign(1, 0u);
    cell_boxes_.clear();
    cell_ylo_.clear();
    cell_yhi_.clear();

    // The usual footprint: the median over the finite boxes.
    scratch_.clear();
    for (const GridBox& b : boxes_)
        if (finite_box(b)) scratch_.push_back(footprint(b));
    if (scratch_.empty()) {
        for (uint32_t i = 0; i < boxes_.size(); ++i) big_.push_back(i);
        return;
    }
    auto mid = scratch_.begin() + std::ptrdiff_t(scratch_.size() / 2);
    std::nth_element(scratch_.begin(), mid, scratch_.end());
    // The floor keeps the cell size above zero when the boxes are mere points.
    const float usual = std::max(*mid, 0.05f);

    // The rectangle of the boxes that go on the grid.
    float x0 = 0, z0 = 0, x1 = 0, z1 = 0, y0 = 0, y1 = 0;
    size_t n = 0;
    auto small = [&](const GridBox& b) { return finite_box(b) && footprint(b) <= kBigFootprint * usual; };
    for (uint32_t i = 0; i < boxes_.size(); ++i) {
        const GridBox& b = boxes_[i];
        if (!small(b)) {
            big_.push_back(i);
            continue;
        }
        if (n++ == 0) {
            x0 = b.lo[0], z0 = b.lo[2], x1 = b.hi[0], z1 = b.hi[2];
            y0 = b.lo[1], y1 = b.hi[1];
        } else {
            y0 = std::min(y0, b.lo[1]), y1 = std::max(y1, b.hi[1]);
            x0 = std::min(x0, b.lo[0]), z0 = std::min(z0, b.lo[2]);
            x1 = std::max(x1, b.hi[0]), z1 = std::max(z1, b.hi[2]);
        }
    }
    if (n == 0) return;
    x0 -= kPad, z0 -= kPad, x1 += kPad, z1 += kPad;
    const float w = x1 - x0, h = z1 - z0;
    // The square root gives about one cell per box: 100 boxes of footprint 1 over 100 by 100 units
    // get cells of 10.
    float cell = std::max(1.5f * usual, std::sqrt(w * h / float(n)));
    while (std::ceil(w / cell) * std::ceil(h / cell) > float(kCellsPerBox * n + 16) ||
           std::ceil(std::max(w, h) / cell) > float(kMaxCellsPerSide))
        cell *= 1.25f;
    x0_ = x0, z0_ = z0, cell_ = cell;
    y0_ = y0 - kPad, y1_ = y1 + kPad;
    nx_ = std::max(1, int(std::ceil(w / cell)));
    nz_ = std::max(1, int(std::ceil(h / cell)));
    const size_t cells = size_t(nx_) * size_t(nz_);

    // Counting sort of the boxes into the cells they overlap.
    cell_start_.assign(cells + 1, 0u);
    cell_ylo_.assign(cells, std::numeric_limits<float>::infinity());
    cell_yhi_.assign(cells, -std::numeric_limits<float>::infinity());
    // Calls fn(cell) for each cell a box on the grid overlaps.
    auto each_cell = [&](const GridBox& b, auto fn) {
        auto at = [&](float v, float origin, int n) {
            // The clamp keeps a box on the outer edge from rounding into a cell past the last.
            return std::clamp(int(std::floor((v - origin) / cell_)), 0, n - 1);
        };
        const int ix0 = at(b.lo[0] - kPad, x0_, nx_), ix1 = at(b.hi[0] + kPad, x0_, nx_);
        const int iz0 = at(b.lo[2] - kPad, z0_, nz_), iz1 = at(b.hi[2] + kPad, z0_, nz_);
        for (int iz = iz0; iz <= iz1; ++iz)
            for (int ix = ix0; ix <= ix1; ++ix) fn(size_t(iz) * size_t(nx_) + size_t(ix));
    };
    for (const GridBox& b : boxes_) {
        if (!small(b)) continue;
        each_cell(b, [&](size_t c) {
            ++cell_start_[c + 1];
            cell_ylo_[c] = std::min(cell_ylo_[c], b.lo[1] - kPad);
            cell_yhi_[c] = std::max(cell_yhi_[c], b.hi[1] + kPad);
        });
    }
    for (size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
    cell_boxes_.resize(cell_start_[cells]);
    fill_.assign(cells, 0u);
    // This pass must pick the same cells as the counting pass, or ids would spill into a
    // neighbour's range.
    for (uint32_t i = 0; i < boxes_.size(); ++i) {
        if (!small(boxes_[i])) continue;
        each_cell(boxes_[i], [&](size_t c) { cell_boxes_[cell_start_[c] + fill_[c]++] = i; });
    }
}

}  // namespace dg
