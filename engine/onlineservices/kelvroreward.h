#pragma once
// The online service's catalogue of rewards, as its messages carry them.
// Byte layout (little-endian, texts in the middleware's 16-bit-length coding):
//   entry:  Platform, Flag (1 byte)
//   reward: Text1, Text2, Text3, Value (4), Text4, Text5, entry count (4), entries
// Readers check every count against the bytes left and change nothing when
// the message is short or corrupt.

#include "engine/onlineservices/kelvrowire.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/string.h"

#include <cstdint>
#include <list>

class KelvroRewardEntry {
public:
    // An empty text (2 bytes) and the flag.
    static constexpr uint32_t kMinWireSize = 3;

    KelvroRewardEntry() = default;
    virtual ~KelvroRewardEntry() = default;
    KelvroRewardEntry(const KelvroRewardEntry&) = default;
    KelvroRewardEntry& operator=(const KelvroRewardEntry&) = default;

    static bool Write(Ostrel::ByteStream& stream, const KelvroRewardEntry& entry);
    static bool Read(Ostrel::ByteStream& stream, KelvroRewardEntry& entry);
    bool operator==(const KelvroRewardEntry& other) const;

    // The platform the entry is about; the client looks for "PC".
    Ostrel::String Platform{KelvroWire::kNoText};
    bool Flag = false;
};

using KelvroRewardEntryList = std::list<KelvroRewardEntry>;

bool WriteKelvroRewardEntryList(Ostrel::ByteStream& stream, const KelvroRewardEntryList& list);
bool ReadKelvroRewardEntryList(Ostrel::ByteStream& stream, KelvroRewardEntryList& list);

class KelvroReward {
public:
    // Five empty texts, the value and the entry count.
    static constexpr uint32_t kMinWireSize = 18;

    KelvroReward() = default;
    virtual ~KelvroReward() = default;
    KelvroReward(const KelvroReward& other) { *this = other; }
    KelvroReward& operator=(const KelvroReward& other);
    bool operator==(const KelvroReward& other) const;

    static bool Write(Ostrel::ByteStream& stream, const KelvroReward& reward);
    static bool Read(Ostrel::ByteStream& stream, KelvroReward& reward);
    static bool WriteList(Ostrel::ByteStream& stream, const std::list<KelvroReward>& list);
    static bool ReadList(Ostrel::ByteStream& stream, std::list<KelvroReward>& list);

    Ostrel::String Text1{KelvroWire::kNoText};
    Ostrel::String Text2{KelvroWire::kNoText};
    Ostrel::String Text3{KelvroWire::kNoText};
    // The reward's number as the client collects it.
    int32_t Value = 0;
    Ostrel::String Text4{KelvroWire::kNoText};
    Ostrel::String Text5{KelvroWire::kNoText};
    KelvroRewardEntryList Entries;
};
