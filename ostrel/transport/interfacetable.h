#pragma once
// The host's IPv4 interfaces (loopback left out, at most kMaxEntries), from which the
// transport adapter builds one local station URL each.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"

#include <cstdint>

namespace Ostrel {

// Process start-up and clean-up of the socket library; nothing to do on this system.
bool StartupSockets();
bool CleanupSockets();

class InterfaceEntry : public RootObject {
public:
    static constexpr uint32_t kFlagPointToPoint = 1;
    static constexpr uint32_t kFlagBroadcast = 2;
    static constexpr uint32_t kFlagLoopback = 4;

    // Addresses in network byte order.
    uint32_t GetAddress() const { return m_address; }
    uint32_t GetBroadcastAddress() const { return m_broadcast; }
    uint32_t GetSubnetMask() const { return m_mask; }
    uint32_t GetFlags() const { return m_flags; }
    const String& GetName() const { return m_name; }
    // Dotted decimal into buffer, cut to size (with its terminator).
    void GetAddressText(char* buffer, uint32_t size) const;
    void GetBroadcastAddressText(char* buffer, uint32_t size) const;
    void GetSubnetMaskText(char* buffer, uint32_t size) const;
    void GetNameText(char* buffer, uint32_t size) const;
    void Trace(uint32_t mask) const;

private:
    friend class InterfaceTable;
    uint32_t m_address = 0;
    uint32_t m_broadcast = 0;
    uint32_t m_mask = 0;
    uint32_t m_flags = 0;
    String m_name;
};

class InterfaceTable {
public:
    static constexpr uint32_t kMaxEntries = 10;

    InterfaceTable() = default;
    ~InterfaceTable() { Clear(); }
    InterfaceTable(const InterfaceTable&) = delete;
    InterfaceTable& operator=(const InterfaceTable&) = delete;

    // The first kMaxEntries eligible interfaces; false when the system cannot list them.
    bool Load();
    void Clear();
    uint32_t GetCount() const { return m_count; }
    // None for an index out of range.
    const InterfaceEntry* GetEntry(uint32_t index) const;
    void Trace(uint32_t mask) const;

private:
    uint32_t m_count = 0;
    InterfaceEntry* m_entries = nullptr;
};

} // namespace Ostrel
