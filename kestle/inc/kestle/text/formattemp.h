#pragma once
// Short texts without an owned buffer: FormatTemp and FormatTempWide format into
// the next buffer of the calling thread's ring of sixteen and return it. A text
// stays valid until the same thread has taken sixteen more buffers; texts of one
// thread are never touched by another.

#include <cstdint>

namespace System {

constexpr uint32_t kTempBufferCount = 16;
constexpr uint32_t kTempBufferSize = 2048;
// Thread-local position of the calling thread's block.
constexpr uint32_t kTempBufferWord = 9;

// The C run time's printf rules, cut to 2047 characters.
const char* FormatTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with 16-bit text (%s a 16-bit string, %S and %hs 8-bit), cut to 1023 units.
const char16_t* FormatTempWide(const char16_t* format, ...);
// Hands out the next buffer for a caller that writes it itself; size receives 2048.
void NextTempBuffer(char** buffer, uint32_t* size);
// The text without its trailing '\n's: the text itself when it has none (or is null
// or empty), else a copy (at most 2047 characters) in the next buffer.
const char* StripTrailingNewlines(const char* text);
// Frees the calling thread's block, if any. Runs as a thread-local clean-up.
int32_t ReleaseTempBuffers();
// Start-up: reserves the thread-local position with ReleaseTempBuffers as clean-up.
bool RegisterTempBufferRelease();
// Writes "0x" and eight upper-case hexadecimal digits: ten characters, no NUL.
void FormatHexWord(char* destination, uint32_t value);

} // namespace System
