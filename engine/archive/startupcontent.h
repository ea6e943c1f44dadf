#pragma once
// The start-up content file that the build writes beside the program: the objects
// the bootstrap loads by id, each as {object id, class id, body in the binary
// fast-load form}. Little-endian:
//   u32 magic "KVSC", u32 version (1), u32 record count,
//   then per record: u32 object id, u32 class id, u32 body size, body bytes.
// The archive format replaces it once it exists.

#include <cstddef>
#include <cstdint>

class DataLoader;

namespace StartupContent {

constexpr uint32_t kMagic = 0x4353564Bu; // "KVSC"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kRecordHeaderBytes = 12;
// The file name, in the program's folder.
constexpr const char kFileName[] = "korvanth_f.content";

// Checks the whole file, then hands every record to the loader. A bad file (wrong
// magic or version, a count or size beyond the bytes left, an id or class id of 0,
// an id twice, bytes after the last record) is refused with the reason in error
// and the loader is left as it was. Null loader: only checked.
bool Parse(const uint8_t* data, size_t size, DataLoader* loader, char* error, size_t errorSize);
// Reads the file at path and parses it; false (reported in error) when it cannot be read.
bool LoadFile(const char* path, DataLoader* loader, char* error, size_t errorSize);

} // namespace StartupContent
