#include "engine/onlineservices/kelvroreward.h"

#include "engine/onlineservices/kelvrowire.h"

using Ostrel::ByteStream;
namespace Core = Ostrel::DOCoreTypes;

bool KelvroRewardEntry::Write(ByteStream& stream, const KelvroRewardEntry& entry) {
    const bool ok = Core::AddString(stream, entry.Platform);
    return Core::Add(stream, entry.Flag) && ok;
}

bool KelvroRewardEntry::Read(ByteStream& stream, KelvroRewardEntry& entry) {
    KelvroRewardEntry read;
    if (!KelvroWire::ReadText(stream, read.Platform) || !KelvroWire::ReadFlag(stream, read.Flag))
        return false;
    entry = read;
    return true;
}

bool KelvroRewardEntry::operator==(const KelvroRewardEntry& other) const {
    return Platform == other.Platform && Flag == other.Flag;
}

bool WriteKelvroRewardEntryList(ByteStream& stream, const KelvroRewardEntryList& list) {
    return KelvroWire::WriteList(stream, list);
}

bool ReadKelvroRewardEntryList(ByteStream& stream, KelvroRewardEntryList& list) {
    return KelvroWire::ReadList(stream, list);
}

KelvroReward& KelvroReward::operator=(const KelvroReward& other) {
    Text1 = other.Text1;
    Text2 = other.Text2;
    Text3 = other.Text3;
    Value = other.Value;
    Text4 = other.Text4;
    Text5 = other.Text5;
    if (&other != this)
        Entries = other.Entries;
    return *this;
}

bool KelvroReward::operator==(const KelvroReward& other) const {
    return Text1 == other.Text1 && Text2 == other.Text2 && Text3 == other.Text3 && Value == other.Value &&
           Text4 == other.Text4 && Text5 == other.Text5 && Entries == other.Entries;
}

bool KelvroReward::Write(ByteStream& stream, const KelvroReward& reward) {
    bool ok = Core::AddString(stream, reward.Text1);
    ok = Core::AddString(stream, reward.Text2) && ok;
    ok = Core::AddString(stream, reward.Text3) && ok;
    ok = Core::Add(stream, reward.Value) && ok;
    ok = Core::AddString(stream, reward.Text4) && ok;
    ok = Core::AddString(stream, reward.Text5) && ok;
    return WriteKelvroRewardEntryList(stream, reward.Entries) && ok;
}

bool KelvroReward::Read(ByteStream& stream, KelvroReward& reward) {
    KelvroReward read;
    if (!KelvroWire::ReadText(stream, read.Text1) || !KelvroWire::ReadText(stream, read.Text2) ||
        !KelvroWire::ReadText(stream, read.Text3) || !Core::Extract(stream, read.Value) ||
        !KelvroWire::ReadText(stream, read.Text4) || !KelvroWire::ReadText(stream, read.Text5) ||
        !ReadKelvroRewardEntryList(stream, read.Entries))
        return false;
    reward = read;
    return true;
}

bool KelvroReward::WriteList(ByteStream& stream, const std::list<KelvroReward>& list) {
    return KelvroWire::WriteList(stream, list);
}

bool KelvroReward::ReadList(ByteStream& stream, std::list<KelvroReward>& list) {
    return KelvroWire::ReadList(stream, list);
}
