#pragma once
// The list coding the online records share: a 4-byte unsigned count, then
// the elements. A count the remaining bytes cannot hold is refused before
// anything is read or allocated.

#include "ostrel/core/bytestream.h"
#include "ostrel/core/docoretypes.h"

#include <cstdint>
#include <list>
#include <utility>

namespace KelvroWire {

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

inline bool ReadText(Ostrel::ByteStream& stream, Ostrel::String& text) {
    return Ostrel::DOCoreTypes::ExtractString(stream, text);
}

inline bool ReadFlag(Ostrel::ByteStream& stream, bool& flag) { return Ostrel::DOCoreTypes::Extract(stream, flag); }

} // namespace KelvroWire
