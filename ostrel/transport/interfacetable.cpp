#include "ostrel/transport/interfacetable.h"

#include "ostrel/core/log.h"
#include "ostrel/core/stringstream.h"
#include "platform/net/net.h"

#include <cstdio>

namespace Ostrel {

namespace {

void FormatInterfaceAddress(uint32_t networkOrder, char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0)
        return;
    char text[16];
    Platform::Net::FormatIPv4(networkOrder, text, sizeof(text));
    std::snprintf(buffer, size, "%s", text);
}

} // namespace

bool StartupSockets() { return true; }
bool CleanupSockets() { return true; }

void InterfaceEntry::GetAddressText(char* buffer, uint32_t size) const { FormatInterfaceAddress(m_address, buffer, size); }
void InterfaceEntry::GetBroadcastAddressText(char* buffer, uint32_t size) const {
    FormatInterfaceAddress(m_broadcast, buffer, size);
}
void InterfaceEntry::GetSubnetMaskText(char* buffer, uint32_t size) const { FormatInterfaceAddress(m_mask, buffer, size); }
void InterfaceEntry::GetNameText(char* buffer, uint32_t size) const {
    if (buffer != nullptr && size != 0)
        std::snprintf(buffer, size, "%s", m_name.CStr() ? m_name.CStr() : "");
}

void InterfaceEntry::Trace(uint32_t mask) const {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(mask))
        return;
    char text[16];
    trace->Print("%s", "Interface Info:");
    if (m_name.CStr() != nullptr && m_name.CStr()[0] != '\0')
        trace->Print("\tName            : %s", m_name.CStr());
    GetAddressText(text, sizeof(text));
    trace->Print("\tAddress         : %s", text);
    GetBroadcastAddressText(text, sizeof(text));
    trace->Print("\tBroadcastAddress: %s", text);
    GetSubnetMaskText(text, sizeof(text));
    trace->Print("\tSubnet Mask     : %s", text);
    StringStream flags;
    flags << "\tFlags           : ";
    if (m_flags & kFlagPointToPoint)
        flags << "POINT2POINT";
    if (m_flags & kFlagLoopback)
        flags << "LOOPBACK ";
    if (m_flags & kFlagBroadcast)
        flags << "BROADCAST ";
    trace->Print("%s", flags.CStr());
}

bool InterfaceTable::Load() {
    Clear();
    Platform::Net::InterfaceInfo found[kMaxEntries];
    int error = 0;
    const int count = Platform::Net::ListInterfaces(found, static_cast<int>(kMaxEntries), &error);
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    m_entries = new ("InterfaceTable", __LINE__) InterfaceEntry[static_cast<uint32_t>(count)];
    if (m_entries == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        InterfaceEntry& entry = m_entries[m_count];
        entry.m_address = found[i].address;
        entry.m_mask = found[i].netmask;
        // Computed: the system's own broadcast field is not trusted.
        entry.m_broadcast = found[i].address | ~found[i].netmask;
        entry.m_flags = found[i].flags & (InterfaceEntry::kFlagPointToPoint | InterfaceEntry::kFlagBroadcast |
                                          InterfaceEntry::kFlagLoopback);
        entry.m_name = String(found[i].name[0] != '\0' ? found[i].name : "Unknown");
        ++m_count;
    }
    return true;
}

void InterfaceTable::Clear() {
    delete[] m_entries;
    m_entries = nullptr;
    m_count = 0;
}

const InterfaceEntry* InterfaceTable::GetEntry(uint32_t index) const {
    return index < m_count ? &m_entries[index] : nullptr;
}

void InterfaceTable::Trace(uint32_t mask) const {
    for (uint32_t i = 0; i < m_count; ++i)
        m_entries[i].Trace(mask);
}

} // namespace Ostrel
