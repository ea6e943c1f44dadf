#pragma once
// Checksums and hashes of byte ranges and text: CRC-32 (the ZIP/PNG one, or with a
// table made for another polynomial), lookup2, a fast 32-bit hash and the
// multiplicative string hash that picks hash-map buckets.

#include <cstddef>
#include <cstdint>

namespace Vesk {

uint32_t Crc32(const void* data, size_t length);
uint32_t Crc32WithTable(const void* data, size_t length, const uint32_t table[256]);
uint32_t Crc32Text(const char* text);
// The polynomial with its highest term in bit 31 (0x04C11DB7: the standard table).
void MakeCrcTable(uint32_t polynomial, uint32_t table[256]);
const uint32_t* StandardCrcTable();
uint32_t JenkinsHash(const void* data, size_t length);
uint32_t FastHash(const void* data, size_t length);
// 0 for a bucket count of 0.
uint32_t StringHash(const char* text, uint32_t bucketCount);

} // namespace Vesk
