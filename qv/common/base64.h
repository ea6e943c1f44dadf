#pragma once
// Standard base64 with "=" padding and no line breaks.

namespace qv::common {

// Returns the characters written (no terminator), or 0 when capacity is too small.
int Base64Encode(const void* input, int count, char* output, int capacity);
// Returns the bytes written, or 0 when a character is outside the alphabet, "=" is
// followed by anything but "=", the last group is a single character, or the output
// is too small.
int Base64Decode(int count, const char* input, void* output, int capacity);
// Characters needed to encode count bytes.
constexpr int Base64EncodedLength(int count) { return (count + 2) / 3 * 4; }

} // namespace qv::common
