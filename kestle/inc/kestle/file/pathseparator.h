#pragma once
// Paths may use either separator, whatever the host's own.

namespace Kestle {

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace Kestle
