#pragma once
// The engine's buffered in-memory stream under the names the binary
// serializer uses: one stream class, the keyed memory stream.

#include "engine/serialization/keyedmemorystream.h"

#include <cstdint>

using DataStream = KeyedMemoryStream;

// Null when memory is short.
inline DataStream* CreateDataStream(uint32_t key, bool write, uint8_t callerByte) {
    return KeyedMemoryStream::Create(key, write, callerByte);
}
