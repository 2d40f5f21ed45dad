// Whole random numbers from a seedable source.
//
// The generator is the 64-bit Mersenne Twister (the same numbers as std::mt19937_64 for the
// same seed), written out here so that its state is ours on every platform: the replay's
// desync check hashes it every second (state_hash(), no text made) and a replay resuming a
// session reads it back from the text state() gives (the 312 words, then the position).
#pragma once

#include <cstdint>
#include <string>

namespace dg {

/// 64-bit Mersenne Twister; a uniform random bit generator (usable with <random>).
class Mt64 {
public:
    using result_type = uint64_t;
    static constexpr size_t kWords = 312;
    explicit Mt64(uint64_t seed = 5489u) { this->seed(seed); }
    void seed(uint64_t s);
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type(0); }
    result_type operator()();

    std::string text() const;
    bool read(const std::string& text);
    uint64_t hash() const;

private:
    void refill();
    uint64_t x_[kWords];
    uint64_t p_ = kWords;
};

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    /// Uniform integer in [min, max_exclusive); min when the range is empty.
    int range(int min, int max_exclusive);
    /// Uniform float in [min, max].
    float range(float min, float max);
    float value() { return range(0.0f, 1.0f); }
    /// The generator's whole state as text, and back (replays resume it).
    std::string state() const { return gen_.text(); }
    bool set_state(const std::string& text) { return gen_.read(text); }
    /// A hash of the whole state (replays check it), without making the text.
    uint64_t state_hash() const { return gen_.hash(); }

private:
    Mt64 gen_;
};

}  // namespace dg
