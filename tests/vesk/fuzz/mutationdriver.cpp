#include "vesk/fuzz/veskfuzz.h"

#include <random>

namespace VeskTest {

void RunSeededMutations(FuzzEntry entry, const std::vector<std::vector<uint8_t>>& seeds, uint32_t count,
                        uint64_t randomSeed) {
    for (const auto& seed : seeds)
        entry(seed.empty() ? nullptr : seed.data(), seed.size());
    if (seeds.empty())
        return;
    std::mt19937_64 random(randomSeed);
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> input = seeds[random() % seeds.size()];
        const uint32_t edits = 1 + random() % 8;
        for (uint32_t e = 0; e < edits; ++e) {
            switch (random() % 4) {
            case 0:
                if (!input.empty())
                    input[random() % input.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
                break;
            case 1:
                input.insert(input.begin() + static_cast<long>(random() % (input.size() + 1)),
                             static_cast<uint8_t>(random()));
                break;
            case 2:
                if (!input.empty())
                    input.resize(random() % input.size());
                break;
            default: {
                const auto& other = seeds[random() % seeds.size()];
                input.insert(input.end(), other.begin(), other.end());
                break;
            }
            }
        }
        // An exact-size copy, so a read past the end is a sanitizer report.
        std::vector<uint8_t> exact(input);
        entry(exact.empty() ? nullptr : exact.data(), exact.size());
    }
}

} // namespace VeskTest
