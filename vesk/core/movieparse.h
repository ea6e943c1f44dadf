#pragma once
// The core's header checks and its parse of a whole movie buffer into a root
// timeline. Every read is bounded by the length given.

#include "vesk/system/fixedmath.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;
class MovieStream;
struct SwfReader;

struct MovieHeaderInfo {
    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
    uint8_t version = 0;
    uint16_t frameCount = 0;
};

// The fourth byte, 0 below 4 bytes.
uint32_t SwfVersionByte(const uint8_t* buffer, int64_t length);
void ReadSwfRect(SwfReader* reader, SRect* rect);

// The frame RECT, rate and frame count at bytes (the part behind the 8-byte
// signature and length); false when they do not all lie within length.
bool ParseHeaderFields(const uint8_t* bytes, int64_t length, MovieHeaderInfo* info);

// 1 for a header this player reads, 0 for anything else.
int32_t CheckMovieData(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info);

// Inflates the start of a compressed body for its header: 1, 0 with too little
// output, 255 when the inflater cannot start.
int32_t ParseCompressedHeader(const uint8_t* buffer, int64_t length, MovieHeaderInfo* info);

// Parses buffer into root (not copied: the caller keeps it alive). A buffer the
// container check refuses leaves the parse state at -1 and answers false; a
// malformed movie sets it to -2.
bool ParseMovieBuffer(CorePlayer* core, MovieStream* root, const uint8_t* buffer, int64_t length, bool flag);

// A small movie in the player's container showing the image at url. Not yet
// supported: always false.
bool ImageMovieBuilder(const char* url, uint32_t width, uint32_t height, uint8_t** data, uint32_t* size);

} // namespace Vesk
