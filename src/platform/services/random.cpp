#include "platform/services/random.h"

namespace dg {

int Random::range(int min, int max_exclusive) {
    if (max_exclusive <= min + 1) return min;
    std::uniform_int_distribution<int> d(min, max_exclusive - 1);
    return d(gen_);
}

float Random::range(float min, float max) {
    if (!(max > min)) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(gen_);
}

}  // namespace dg
