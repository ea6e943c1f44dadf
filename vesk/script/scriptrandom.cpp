#include "vesk/script/scriptrandom.h"

#include "vesk/system/vesksystem.h"

namespace Vesk {

void ScriptRandom::Seed(uint32_t value) {
    seed = value;
    taps = kTaps;
}

int32_t ScriptRandom::Next() {
    if (seed == 0)
        Seed(VeskSystem::GetMilliseconds31());
    if (seed == 0)
        Seed(1); // a zero register would stay zero
    const uint32_t out = seed & 1;
    seed >>= 1;
    if (out != 0)
        seed ^= taps;
    // The hash's 32-bit wrapping arithmetic in unsigned integers; right shifts arithmetic.
    auto sar = [](uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); };
    uint32_t h = seed * 71u;
    h = (h ^ (h << 13)) - sar(h, 21);
    h = h + ((h * (h * h * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu);
    h = ((h ^ (h << 13)) - sar(h, 21)) & 0x7FFFFFFFu;
    return static_cast<int32_t>(h);
}

int32_t ScriptRandom::Below(int32_t n) {
    if (n <= 0)
        return 0;
    return Next() % n;
}

} // namespace Vesk
