#pragma once
// The page size the memory tests build their regions from.

#include <cstddef>

namespace KestleTest {

inline constexpr size_t kPage = 4096;

} // namespace KestleTest
