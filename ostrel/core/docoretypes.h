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

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Ostrel::DOCoreTypes {

// Fixed-width values are coded inline: they are most of every message.
namespace Detail {
template <typename U>
inline bool PutLittle(ByteStream& stream, U value) {
    if constexpr (std::endian::native != std::endian::little) {
        U swapped = 0;
        for (size_t i = 0; i < sizeof(U); ++i)
            swapped = static_cast<U>(swapped << 8 | ((value >> (8 * i)) & 0xFF));
        value = swapped;
    }
    return stream.Put(&value, sizeof(U));
}
template <typename U>
inline bool GetLittle(ByteStream& stream, U& value) {
    U raw;
    if (!stream.Get(&raw, sizeof(U)))
        return false;
    if constexpr (std::endian::native != std::endian::little) {
        U swapped = 0;
        for (size_t i = 0; i < sizeof(U); ++i)
            swapped = static_cast<U>(swapped << 8 | ((raw >> (8 * i)) & 0xFF));
        raw = swapped;
    }
    value = raw;
    return true;
}
template <typename S, typename U>
inline bool GetAs(ByteStream& stream, S& value) {
    U raw;
    if (!GetLittle(stream, raw))
        return false;
    value = std::bit_cast<S>(raw);
    return true;
}
} // namespace Detail

inline bool Add(ByteStream& stream, bool value) { return Detail::PutLittle(stream, static_cast<uint8_t>(value ? 1 : 0)); }
inline bool Add(ByteStream& stream, int8_t value) { return Detail::PutLittle(stream, static_cast<uint8_t>(value)); }
inline bool Add(ByteStream& stream, uint8_t value) { return Detail::PutLittle(stream, value); }
inline bool Add(ByteStream& stream, int16_t value) { return Detail::PutLittle(stream, static_cast<uint16_t>(value)); }
inline bool Add(ByteStream& stream, uint16_t value) { return Detail::PutLittle(stream, value); }
inline bool Add(ByteStream& stream, int32_t value) { return Detail::PutLittle(stream, static_cast<uint32_t>(value)); }
inline bool Add(ByteStream& stream, uint32_t value) { return Detail::PutLittle(stream, value); }
inline bool Add(ByteStream& stream, int64_t value) { return Detail::PutLittle(stream, static_cast<uint64_t>(value)); }
inline bool Add(ByteStream& stream, uint64_t value) { return Detail::PutLittle(stream, value); }
inline bool Add(ByteStream& stream, float value) { return Detail::PutLittle(stream, std::bit_cast<uint32_t>(value)); }
inline bool Add(ByteStream& stream, double value) { return Detail::PutLittle(stream, std::bit_cast<uint64_t>(value)); }
bool Add(ByteStream& stream, const Result& value);
bool Add(ByteStream& stream, const Time& value);
bool Add(ByteStream& stream, const DateTime& value);
bool Add(ByteStream& stream, const String& value);
bool Add(ByteStream& stream, const qBuffer& value);
bool Add(ByteStream& stream, const Buffer& value);
// Its text form, as a String.
bool Add(ByteStream& stream, const StationURL& value);

inline bool Extract(ByteStream& stream, bool& value) {
    uint8_t byte;
    if (!Detail::GetLittle(stream, byte))
        return false;
    value = byte != 0;
    return true;
}
inline bool Extract(ByteStream& stream, int8_t& value) { return Detail::GetAs<int8_t, uint8_t>(stream, value); }
inline bool Extract(ByteStream& stream, uint8_t& value) { return Detail::GetLittle(stream, value); }
inline bool Extract(ByteStream& stream, int16_t& value) { return Detail::GetAs<int16_t, uint16_t>(stream, value); }
inline bool Extract(ByteStream& stream, uint16_t& value) { return Detail::GetLittle(stream, value); }
inline bool Extract(ByteStream& stream, int32_t& value) { return Detail::GetAs<int32_t, uint32_t>(stream, value); }
inline bool Extract(ByteStream& stream, uint32_t& value) { return Detail::GetLittle(stream, value); }
inline bool Extract(ByteStream& stream, int64_t& value) { return Detail::GetAs<int64_t, uint64_t>(stream, value); }
inline bool Extract(ByteStream& stream, uint64_t& value) { return Detail::GetLittle(stream, value); }
inline bool Extract(ByteStream& stream, float& value) { return Detail::GetAs<float, uint32_t>(stream, value); }
inline bool Extract(ByteStream& stream, double& value) { return Detail::GetAs<double, uint64_t>(stream, value); }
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
namespace Detail {
// Lists of plain numbers in contiguous storage are copied whole on little-endian hosts:
// their wire form is their memory form.
template <typename List>
constexpr bool kCopiesWhole = std::endian::native == std::endian::little &&
                              std::is_arithmetic_v<typename List::value_type> &&
                              !std::is_same_v<typename List::value_type, bool> &&
                              requires(List& l) { l.data(); l.resize(0); };
} // namespace Detail

template <typename List>
bool AddList(ByteStream& stream, const List& list) {
    if constexpr (Detail::kCopiesWhole<List>) {
        const uint64_t bytes = static_cast<uint64_t>(list.size()) * sizeof(typename List::value_type);
        if (bytes > 0xFFFFFFFFu) {
            stream.RaiseErrorFlag();
            return false;
        }
        const bool ok = Add(stream, static_cast<uint32_t>(list.size()));
        return stream.Put(list.data(), static_cast<uint32_t>(bytes)) && ok;
    }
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
    if constexpr (Detail::kCopiesWhole<List>) {
        const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(typename List::value_type);
        if (!stream.CanRead(bytes) && !stream.CheckRead(bytes))
            return false;
        list.resize(count);
        return stream.Get(list.data(), static_cast<uint32_t>(bytes));
    }
    if (!stream.CanRead(count) && !stream.CheckRead(count))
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
