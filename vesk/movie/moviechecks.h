#pragma once
// Sniffing and acceptance of movie bytes before they are treated as a movie. All
// reads are bounded by the given length.

#include <cstdint>

namespace Vesk {

class CorePlayer;
class SmallObjectHeap;

bool HasMovieSignature(const uint8_t* data, int64_t length);
bool HasCompressedSignature(const uint8_t* data, int64_t length);
bool HasPrivateSignature(const uint8_t* data, int64_t length);
int32_t SignatureVersion(const uint8_t* data, int64_t length);
bool IsOtherData(const uint8_t* data, int64_t length);

// The frame RECT, rate and count behind the 8-byte header are plausible; false
// when they do not all lie within length.
bool CheckHeaderFields(const uint8_t* p, int64_t length);

// Whether the player takes these bytes as a movie. Standard signatures need the
// player's standard-movie switch and are reported with 254.
bool AcceptMovie(const uint8_t* data, int64_t length, bool checkCompressed, bool allowCompressedCheck,
                 CorePlayer* player);

// The first tag behind the header: -1 too short or incomplete, -2 malformed;
// LocalSandboxFlag 1 for FileAttributes with UseNetwork else 0 (only for a local
// movie); IsAs3Movie 3 for FileAttributes with ActionScript3 else 2.
int32_t LocalSandboxFlag(const uint8_t* bytes, int64_t length, bool localFile);
int32_t IsAs3Movie(const uint8_t* bytes, int64_t length);

// The host's request for a movie's metadata text; the text comes from its allocator.
struct MetadataRequest {
    char* text;
    uint32_t length;
    void* (*allocate)(void* userData, uint32_t size);
    void (*release)(void* userData, void* block);
    void* userData;
};

// 1 with the text of the Metadata tag that follows a FileAttributes tag with
// HasMetadata, 0 when the movie has none, -1 for short data or no memory.
int32_t ReadMovieMetadata(const uint8_t* data, int64_t length, MetadataRequest* request, SmallObjectHeap* heap);

} // namespace Vesk
