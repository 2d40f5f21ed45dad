// Whole random numbers from a seedable source.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace dg {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    /// Uniform integer in [min, max_exclusive); min when the range is empty.
    int range(int min, int max_exclusive);
    /// Uniform float in [min, max].
    float range(float min, float max);
    float value() { return range(0.0f, 1.0f); }
    /// The generator's whole state as text, and back (replays check and resume it).
    std::string state() const;
    bool set_state(const std::string& text);

private:
    std::mt19937_64 gen_;
};

}  // namespace dg
