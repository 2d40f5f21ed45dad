/*
 * Draws numbers from one generator whose state can be saved as text and restored to repeat a
 * sequence.
 */
#include "platform/services/random.h"

#include <sstream>

namespace dg {

int Random::range(int min, int max_exclusive) {
    // An empty, reversed or one-value range, such as (3, 4), gives min without advancing the
    // generator.
    if (max_exclusive <= min + 1) return min;
    std::uniform_int_distribution<int> d(min, max_exclusive - 1);
    return d(gen_);
}

float Random::range(float min, float max) {
    // Written as a negation so that a NaN bound also returns min.
    if (!(max > min)) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(gen_);
}

std::string Random::state() const {
    std::ostringstream out;
    out << gen_;
    return out.str();
}

bool Random::set_state(const std::string& text) {
    std::istringstream in(text);
    // Parsed into a temporary, so text that fails to parse leaves gen_ unchanged.
    std::mt19937_64 g;
    in >> g;
    if (!in) return false;
    gen_ = g;
    return true;
}

}  // namespace dg
