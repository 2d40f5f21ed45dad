#include "platform/base/random.h"

#include <charconv>

namespace dg {

namespace {
constexpr size_t kShift = 156;
constexpr uint64_t kMatrix = 0xB5026F5AA96619E9ull;
constexpr uint64_t kUpper = ~uint64_t(0) << 31, kLower = ~kUpper;
}  // namespace

void Mt64::seed(uint64_t s) {
    x_[0] = s;
    for (size_t i = 1; i < kWords; ++i) x_[i] = 6364136223846793005ull * (x_[i - 1] ^ (x_[i - 1] >> 62)) + i;
    p_ = kWords;
}

void Mt64::refill() {
    for (size_t i = 0; i < kWords; ++i) {
        uint64_t y = (x_[i] & kUpper) | (x_[(i + 1) % kWords] & kLower);
        x_[i] = x_[(i + kShift) % kWords] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
    }
    p_ = 0;
}

Mt64::result_type Mt64::operator()() {
    if (p_ >= kWords) refill();
    uint64_t z = x_[p_++];
    z ^= (z >> 29) & 0x5555555555555555ull;
    z ^= (z << 17) & 0x71D67FFFEDA60000ull;
    z ^= (z << 37) & 0xFFF7EEE000000000ull;
    z ^= z >> 43;
    return z;
}

std::string Mt64::text() const {
    std::string out;
    out.reserve(kWords * 21 + 4);
    char buf[24];
    for (uint64_t v : x_) {
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        out += ' ';
    }
    out.append(buf, std::to_chars(buf, buf + sizeof buf, p_).ptr);
    return out;
}

bool Mt64::read(const std::string& text) {
    uint64_t v[kWords + 1];
    const char* p = text.data();
    const char* end = p + text.size();
    for (size_t i = 0; i <= kWords; ++i) {
        while (p < end && *p == ' ') ++p;
        auto r = std::from_chars(p, end, v[i]);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
    }
    while (p < end && (*p == ' ' || *p == '\n')) ++p;
    if (p != end || v[kWords] > kWords) return false;
    std::copy(v, v + kWords, x_);
    p_ = v[kWords];
    return true;
}

uint64_t Mt64::hash() const {
    uint64_t h = 14695981039346656037ull ^ p_;
    for (uint64_t v : x_) {
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return h;
}

// The draws are mapped by hand, not by <random>'s distributions: those differ between C++
// libraries, and the web build (another library) must draw the same numbers as the desktop
// so that a replay recorded in the browser plays back natively.

int Random::range(int min, int max_exclusive) {
    if (max_exclusive <= min + 1) return min;
    // The high word of draw x span: uniform over the span (bias below 2^-32).
    const uint64_t span = uint64_t(int64_t(max_exclusive) - int64_t(min));
    const uint64_t x = gen_();
    const uint64_t lo = (x & 0xFFFFFFFFu) * span, hi = (x >> 32) * span;
    return int(int64_t(min) + int64_t((hi + (lo >> 32)) >> 32));
}

float Random::range(float min, float max) {
    if (!(max > min)) return min;
    const float unit = float(gen_() >> 40) * 0x1p-24f;  // 24 bits: [0, 1) exactly
    const float v = min + (max - min) * unit;
    return v < max ? v : min;  // rounding may reach max; [min, max) as before
}

}  // namespace dg
