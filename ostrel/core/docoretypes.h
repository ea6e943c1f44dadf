#pragma once
// The wire coding of the core types: little-endian, no tags, no padding. Each type has a
// writer (Add) and a reader (Extract); a reader answers false when the value could not be
// read, raises the stream's error flag, and leaves no half-built target behind.
// Generated structures add their own Add/Extract overloads beside their type; lists of
// them then code through the templates below.

#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/datetime.h"
#include "ostrel/core/result.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/core/string.h"
#include "ostrel/core/time.h"

#include <cstdint>
#include <utility>

namespace Ostrel::DOCoreTypes {

bool Add(ByteStream& stream, bool value);
bool Add(ByteStream& stream, int8_t value);
bool Add(ByteStream& stream, uint8_t value);
bool Add(ByteStream& stream, int16_t value);
bool Add(ByteStream& stream, uint16_t value);
bool Add(ByteStream& stream, int32_t value);
bool Add(ByteStream& stream, uint32_t value);
bool Add(ByteStream& stream, int64_t value);
bool Add(ByteStream& stream, uint64_t value);
bool Add(ByteStream& stream, float value);
bool Add(ByteStream& stream, double value);
bool Add(ByteStream& stream, const Result& value);
bool Add(ByteStream& stream, const Time& value);
bool Add(ByteStream& stream, const DateTime& value);
bool Add(ByteStream& stream, const String& value);
bool Add(ByteStream& stream, const qBuffer& value);
bool Add(ByteStream& stream, const Buffer& value);
// Its text form, as a String.
bool Add(ByteStream& stream, const StationURL& value);

bool Extract(ByteStream& stream, bool& value);
bool Extract(ByteStream& stream, int8_t& value);
bool Extract(ByteStream& stream, uint8_t& value);
bool Extract(ByteStream& stream, int16_t& value);
bool Extract(ByteStream& stream, uint16_t& value);
bool Extract(ByteStream& stream, int32_t& value);
bool Extract(ByteStream& stream, uint32_t& value);
bool Extract(ByteStream& stream, int64_t& value);
bool Extract(ByteStream& stream, uint64_t& value);
bool Extract(ByteStream& stream, float& value);
bool Extract(ByteStream& stream, double& value);
bool Extract(ByteStream& stream, Result& value);
bool Extract(ByteStream& stream, Time& value);
bool Extract(ByteStream& stream, DateTime& value);
bool Extract(ByteStream& stream, String& value);
bool Extract(ByteStream& stream, qBuffer& value);
// Takes every byte up to the end of the stream.
bool Extract(ByteStream& stream, Buffer& value);
// The text is parsed when a field is first asked for.
bool Extract(ByteStream& stream, StationURL& value);

inline bool AddString(ByteStream& stream, const String& value) { return Add(stream, value); }
inline bool ExtractString(ByteStream& stream, String& value) { return Extract(stream, value); }

// A text in a character array of the given capacity (terminator included).
bool AddText(ByteStream& stream, const char* text, uint32_t capacity);
bool ExtractText(ByteStream& stream, char* text, uint32_t capacity);

// Lists: a uint32 count, then the elements. The reader empties the target, refuses a
// count above the bytes left (every element takes at least one byte; an element type
// that takes none is capped the same way) and leaves the target empty on failure.
template <typename List>
bool AddList(ByteStream& stream, const List& list) {
    bool ok = Add(stream, static_cast<uint32_t>(list.size()));
    for (const auto& element : list)
        ok = Add(stream, element) && ok;
    return ok;
}

template <typename List>
bool ExtractList(ByteStream& stream, List& list) {
    list.clear();
    uint32_t count = 0;
    if (!Extract(stream, count))
        return false;
    if (!stream.CheckRead(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        typename List::value_type element{};
        if (!Extract(stream, element)) {
            stream.RaiseErrorFlag();
            list.clear();
            return false;
        }
        list.push_back(std::move(element));
    }
    return true;
}

} // namespace Ostrel::DOCoreTypes
