#include "kestle/random/xorshiftrandom.h"

namespace Kestle {

// The largest draw gives 0.99999988f, the smallest about 1.6e-8: always inside (0, 1).
float XorShiftRandom::NextUniform() {
    return static_cast<float>(0.5 + static_cast<double>(static_cast<int32_t>(Next())) * 0.2328306e-9);
}

} // namespace Kestle
