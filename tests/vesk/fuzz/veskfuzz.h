#pragma once
// Fuzz entries of the player library: int VeskFuzz<Reader>(const uint8_t*, size_t)
// runs one input through one reader and returns 0. The same entries serve the
// libFuzzer programs under tests/fuzz/ and the seeded-mutation driver of test_vesk.

#include "vesk/vesklibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace VeskTest {

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

// Feeds every seed, then count mutations of the seeds (byte flips, inserts, cuts,
// splices) from a fixed random seed, so a failure replays.
void RunSeededMutations(FuzzEntry entry, const std::vector<std::vector<uint8_t>>& seeds, uint32_t count,
                        uint64_t randomSeed);

// Starts the library with malloc-backed memory for a fuzz program; inside the
// tests a fixture has started it already.
inline void StartFuzzLibrary() {
    if (Vesk::VeskLibrary::IsInitialized())
        return;
    Vesk::VeskResult r;
    Vesk::VeskLibrary::SetAllocator(
        &r,
        [](size_t size, uint32_t alignment, void*, const Vesk::AllocTag*) -> void* {
            return std::aligned_alloc(alignment < 8 ? 8 : alignment, ((size ? size : 1) + 15) & ~size_t(15));
        },
        [](void* block) { std::free(block); });
    Vesk::VeskLibrary::Init(&r);
}

} // namespace VeskTest

int VeskFuzzFormat(const uint8_t* data, size_t size);
// Reads tag headers and every record over the input with varying limits.
int VeskFuzzTagHeader(const uint8_t* data, size_t size);
// Starts a movie on the input and lets it arrive in pieces.
int VeskFuzzSwfLoad(const uint8_t* data, size_t size);
// Sniffs and checks the input as a movie (signatures, acceptance, first tag).
int VeskFuzzMovieChecks(const uint8_t* data, size_t size);
// The loader's header probes and a whole load through a player.
int VeskFuzzHeaderProbe(const uint8_t* data, size_t size);
// One bitmap tag of a kind chosen by the first byte, defined and decoded twice.
int VeskFuzzBitmap(const uint8_t* data, size_t size);
// JPEG data through the decoder, as a whole image and as an image after tables.
int VeskFuzzJpeg(const uint8_t* data, size_t size);
// Parses the input as a number by every text-to-number route of the player.
int VeskFuzzParseNumber(const uint8_t* data, size_t size);
