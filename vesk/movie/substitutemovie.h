#pragma once
// The movie the player shows in place of one it will not play: FWS version 7, one
// frame with a notice, exactly kSubstituteMovieSize bytes. The build writes it.

#include <cstddef>
#include <cstdint>

namespace Vesk {

constexpr size_t kSubstituteMovieSize = 3032;
extern const uint8_t kSubstituteMovie[kSubstituteMovieSize];

} // namespace Vesk
