#pragma once
// The online service's catalogue of actions, as its messages carry them.
// Byte layout (little-endian, texts in the middleware's 16-bit-length coding):
//   entry:  Text1, Flag (1 byte), Text2
//   action: Text1, Text2, Text3, Value (4), Text4, entry count (4), entries
// Readers check every count against the bytes left and change nothing when
// the message is short or corrupt.

#include "engine/onlineservices/kelvrowire.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/string.h"

#include <cstdint>
#include <list>

class KelvroActionEntry {
public:
    // Two empty texts (2 bytes each) and the flag.
    static constexpr uint32_t kMinWireSize = 5;

    KelvroActionEntry() = default;
    virtual ~KelvroActionEntry() = default;
    KelvroActionEntry(const KelvroActionEntry&) = default;
    KelvroActionEntry& operator=(const KelvroActionEntry&) = default;

    static bool Write(Ostrel::ByteStream& stream, const KelvroActionEntry& entry);
    // False when the stream ends first; the entry is then as it was.
    static bool Read(Ostrel::ByteStream& stream, KelvroActionEntry& entry);
    bool operator==(const KelvroActionEntry& other) const;

    Ostrel::String Text1{KelvroWire::kNoText};
    bool Flag = false;
    Ostrel::String Text2{KelvroWire::kNoText};
};

using KelvroActionEntryList = std::list<KelvroActionEntry>;

bool WriteKelvroActionEntryList(Ostrel::ByteStream& stream, const KelvroActionEntryList& list);
// Empties the list first; on failure it is left empty.
bool ReadKelvroActionEntryList(Ostrel::ByteStream& stream, KelvroActionEntryList& list);

class KelvroAction {
public:
    // Four empty texts, the value and the entry count.
    static constexpr uint32_t kMinWireSize = 16;

    KelvroAction() = default;
    virtual ~KelvroAction() = default;
    KelvroAction(const KelvroAction& other) { *this = other; }
    // Texts and value, then (unless the source is this record) copies of the entries.
    KelvroAction& operator=(const KelvroAction& other);
    bool operator==(const KelvroAction& other) const;

    static bool Write(Ostrel::ByteStream& stream, const KelvroAction& action);
    // False when the stream ends first or holds a count it cannot; the action
    // is then as it was.
    static bool Read(Ostrel::ByteStream& stream, KelvroAction& action);
    // Lists of whole records: a 4-byte count, then the records.
    static bool WriteList(Ostrel::ByteStream& stream, const std::list<KelvroAction>& list);
    static bool ReadList(Ostrel::ByteStream& stream, std::list<KelvroAction>& list);

    Ostrel::String Text1{KelvroWire::kNoText};
    Ostrel::String Text2{KelvroWire::kNoText};
    Ostrel::String Text3{KelvroWire::kNoText};
    int32_t Value = 0;
    Ostrel::String Text4{KelvroWire::kNoText};
    KelvroActionEntryList Entries;
};
