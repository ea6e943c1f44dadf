#include "engine/onlineservices/kelvroaction.h"

#include "engine/onlineservices/kelvrowire.h"

using Ostrel::ByteStream;
namespace Core = Ostrel::DOCoreTypes;

bool KelvroActionEntry::Write(ByteStream& stream, const KelvroActionEntry& entry) {
    bool ok = Core::AddString(stream, entry.Text1);
    ok = Core::Add(stream, entry.Flag) && ok;
    return Core::AddString(stream, entry.Text2) && ok;
}

bool KelvroActionEntry::Read(ByteStream& stream, KelvroActionEntry& entry) {
    KelvroActionEntry read;
    if (!KelvroWire::ReadText(stream, read.Text1) || !KelvroWire::ReadFlag(stream, read.Flag) ||
        !KelvroWire::ReadText(stream, read.Text2))
        return false;
    entry = read;
    return true;
}

bool KelvroActionEntry::operator==(const KelvroActionEntry& other) const {
    return Text1 == other.Text1 && Flag == other.Flag && Text2 == other.Text2;
}

bool WriteKelvroActionEntryList(ByteStream& stream, const KelvroActionEntryList& list) {
    return KelvroWire::WriteList(stream, list);
}

bool ReadKelvroActionEntryList(ByteStream& stream, KelvroActionEntryList& list) {
    return KelvroWire::ReadList(stream, list);
}

KelvroAction& KelvroAction::operator=(const KelvroAction& other) {
    Text1 = other.Text1;
    Text2 = other.Text2;
    Text3 = other.Text3;
    Value = other.Value;
    Text4 = other.Text4;
    if (&other != this)
        Entries = other.Entries;
    return *this;
}

bool KelvroAction::operator==(const KelvroAction& other) const {
    return Text1 == other.Text1 && Text2 == other.Text2 && Text3 == other.Text3 && Value == other.Value &&
           Text4 == other.Text4 && Entries == other.Entries;
}

bool KelvroAction::Write(ByteStream& stream, const KelvroAction& action) {
    bool ok = Core::AddString(stream, action.Text1);
    ok = Core::AddString(stream, action.Text2) && ok;
    ok = Core::AddString(stream, action.Text3) && ok;
    ok = Core::Add(stream, action.Value) && ok;
    ok = Core::AddString(stream, action.Text4) && ok;
    return WriteKelvroActionEntryList(stream, action.Entries) && ok;
}

bool KelvroAction::Read(ByteStream& stream, KelvroAction& action) {
    KelvroAction read;
    if (!KelvroWire::ReadText(stream, read.Text1) || !KelvroWire::ReadText(stream, read.Text2) ||
        !KelvroWire::ReadText(stream, read.Text3) || !Core::Extract(stream, read.Value) ||
        !KelvroWire::ReadText(stream, read.Text4) || !ReadKelvroActionEntryList(stream, read.Entries))
        return false;
    action = read;
    return true;
}

bool KelvroAction::WriteList(ByteStream& stream, const std::list<KelvroAction>& list) {
    return KelvroWire::WriteList(stream, list);
}

bool KelvroAction::ReadList(ByteStream& stream, std::list<KelvroAction>& list) {
    return KelvroWire::ReadList(stream, list);
}
