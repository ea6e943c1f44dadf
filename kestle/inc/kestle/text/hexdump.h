#pragma once
// Small text producers for logs: a hexadecimal dump of memory to a debug output
// channel, and byte counts in binary units.

#include <cstddef>
#include <cstdint>

namespace Kestle {

struct OutputEntry;

// One 77-character line per 16-byte row: the row's address (its low 32 bits, as
// eight hexadecimal digits), ':', the bytes in hexadecimal with an extra space
// after the eighth, and the printable bytes as text. Bytes of a row outside the
// range stay blank. A null channel sends to every channel; a null address or a
// length of 0 writes nothing.
void HexDump(const OutputEntry* channel, const void* start, size_t length);

// The count in the largest binary unit (K, M, G, T, P) not above it, with one
// truncated decimal when it is not whole, right-aligned in the field width. A suffix
// beginning with a space puts that space between number and unit. Only the low 32
// bits of the whole part are printed. Returns the destination.
char* FormatByteSize(char* destination, uint32_t capacity, uint64_t count, const char* suffix, uint32_t width);

} // namespace Kestle
