#pragma once
// Fuzz entries of the player library: int VeskFuzz<Reader>(const uint8_t*, size_t)
// runs one input through one reader and returns 0. The same entries serve the
// libFuzzer programs under tests/fuzz/ and the seeded-mutation driver of test_vesk.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VeskTest {

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

// Feeds every seed, then count mutations of the seeds (byte flips, inserts, cuts,
// splices) from a fixed random seed, so a failure replays.
void RunSeededMutations(FuzzEntry entry, const std::vector<std::vector<uint8_t>>& seeds, uint32_t count,
                        uint64_t randomSeed);

} // namespace VeskTest

int VeskFuzzFormat(const uint8_t* data, size_t size);
// Reads tag headers and every record over the input with varying limits.
int VeskFuzzTagHeader(const uint8_t* data, size_t size);
// Starts a movie on the input and lets it arrive in pieces.
int VeskFuzzSwfLoad(const uint8_t* data, size_t size);
// Sniffs and checks the input as a movie (signatures, acceptance, first tag).
int VeskFuzzMovieChecks(const uint8_t* data, size_t size);
// One bitmap tag of a kind chosen by the first byte, defined and decoded twice.
int VeskFuzzBitmap(const uint8_t* data, size_t size);
// JPEG data through the decoder, as a whole image and as an image after tables.
int VeskFuzzJpeg(const uint8_t* data, size_t size);
