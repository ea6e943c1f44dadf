#pragma once
// The list coding the online records share: a 4-byte unsigned count, then
// the elements. A count the remaining bytes cannot hold is refused before
// anything is read or allocated.

#include "ostrel/core/bytestream.h"
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/string.h"

#include <cstdint>
#include <list>
#include <utility>

namespace KelvroWire {

// Texts start with no text at all, which the wire tells apart from "" (the
// length 0 with no bytes against the length 1 and the NUL).
inline constexpr const char* kNoText = nullptr;

template <typename T>
bool WriteList(Ostrel::ByteStream& stream, const std::list<T>& list) {
    bool ok = Ostrel::DOCoreTypes::Add(stream, static_cast<uint32_t>(list.size()));
    for (const T& element : list)
        ok = T::Write(stream, element) && ok;
    return ok;
}

// Empties the list; on success it holds the elements read, in order.
template <typename T>
bool ReadList(Ostrel::ByteStream& stream, std::list<T>& list) {
    list.clear();
    uint32_t count = 0;
    if (!Ostrel::DOCoreTypes::Extract(stream, count))
        return false;
    if (uint64_t(count) * T::kMinWireSize > stream.GetRemaining()) {
        stream.RaiseErrorFlag();
        return false;
    }
    std::list<T> read;
    for (uint32_t i = 0; i < count; ++i) {
        T element;
        if (!T::Read(stream, element))
            return false;
        read.push_back(element);
    }
    list.swap(read);
    return true;
}

// The length 0 leaves the text as it was.
inline bool ReadText(Ostrel::ByteStream& stream, Ostrel::String& text) {
    uint16_t length = 0;
    const uint32_t at = stream.GetPosition();
    if (!Ostrel::DOCoreTypes::Extract(stream, length))
        return false;
    if (length == 0)
        return true;
    stream.SetPosition(at);
    return Ostrel::DOCoreTypes::ExtractString(stream, text);
}

inline bool ReadFlag(Ostrel::ByteStream& stream, bool& flag) { return Ostrel::DOCoreTypes::Extract(stream, flag); }

} // namespace KelvroWire
