#pragma once
// An IPv4 socket address kept in the socket record's layout (family, port and address in
// network byte order, then zero bytes), and named transfer-size statistics kept in one
// process-wide registry.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"

#include <cstdint>
#include <map>

namespace Ostrel {

class StringStream;

class InetAddress {
public:
    static constexpr uint16_t kFamilyInet = 2;
    static constexpr uint32_t kTextSize = 16;
    // Resolves a host name to its first address (host order); false when none.
    using LookupHook = bool (*)(const char* name, uint32_t* hostOrderAddress);

    InetAddress() = default;
    InetAddress(const char* text, uint16_t port);

    bool SetAddress(const char* text);
    void SetAddress(uint32_t hostOrderAddress);
    void SetAddressRaw(uint32_t networkOrderAddress) { m_address = networkOrderAddress; }
    uint32_t GetAddress() const;
    uint32_t GetAddressRaw() const { return m_address; }
    void SetLoopback() { SetAddress("127.0.0.1"); }
    bool IsLoopback() const;

    void SetPort(uint16_t hostOrderPort);
    void SetPortRaw(uint16_t networkOrderPort) { m_port = networkOrderPort; }
    uint16_t GetPort() const;
    uint16_t GetPortRaw() const { return m_port; }
    uint16_t GetFamily() const { return m_family; }

    bool GetAddressText(char* buffer, uint32_t size) const;
    bool GetPortText(char* buffer, uint32_t size) const;
    // Room for "255.255.255.255:65535" and the terminator.
    void ToText(char* buffer) const;
    String ToString() const;
    void Trace(uint32_t flags) const;

    bool IsLess(const InetAddress& other) const;
    bool Equals(const InetAddress& other) const { return m_address == other.m_address && m_port == other.m_port; }
    bool operator<(const InetAddress& other) const { return IsLess(other); }
    bool operator==(const InetAddress& other) const { return Equals(other); }

    // The dotted form "a.b.c.d" of four decimal parts of 0-255; false for anything else.
    static bool ParseDotted(const char* text, uint32_t* hostOrderAddress);
    // Name lookup used when a text is not a dotted address; none restores the system resolver.
    static void SetLookupHook(LookupHook hook);
    static LookupHook GetLookupHook();

private:
    uint16_t m_family = kFamilyInet;
    uint16_t m_port = 0;
    uint32_t m_address = 0;
    uint8_t m_zero[8] = {};
};

StringStream& operator<<(StringStream& out, const InetAddress& address);

class BandwidthCounter : public RootObject {
public:
    explicit BandwidthCounter(const char* name);
    ~BandwidthCounter() override;
    BandwidthCounter(const BandwidthCounter&) = delete;
    BandwidthCounter& operator=(const BandwidthCounter&) = delete;

    void Add(uint32_t value);
    void Reset();
    void Trace(uint32_t flags) const;
    void Log() const;

    const String& GetName() const { return m_name; }
    uint32_t GetMinimum() const { return m_minimum; }
    uint32_t GetMaximum() const { return m_maximum; }
    uint32_t GetTotal() const { return m_total; }
    uint32_t GetCount() const { return m_count; }

    static void ResetAllBandwidthCounters();
    static void LogAllBandwidthCounters(bool onlyUsed);
    static uint32_t GetNumberOfCounters();

private:
    friend struct BandwidthRegistry;
    void FormatLine(char* line, size_t size) const;

    BandwidthCounter* m_next = nullptr;
    BandwidthCounter* m_previous = nullptr;
    String m_name;
    uint32_t m_minimum = 0xFFFFFFFF;
    uint32_t m_maximum = 0;
    uint32_t m_total = 0;
    uint32_t m_count = 0;
};

class BandwidthCounterPair {
public:
    explicit BandwidthCounterPair(const char* name);
    BandwidthCounter& Incoming() { return m_incoming; }
    BandwidthCounter& Outgoing() { return m_outgoing; }

private:
    BandwidthCounter m_incoming;
    BandwidthCounter m_outgoing;
};

class BandwidthCounterMap {
public:
    explicit BandwidthCounterMap(const char* baseName) : m_baseName(baseName) {}
    ~BandwidthCounterMap();
    BandwidthCounterMap(const BandwidthCounterMap&) = delete;
    BandwidthCounterMap& operator=(const BandwidthCounterMap&) = delete;

    // Made on first use, named "<base> <id>".
    BandwidthCounterPair* GetCounters(uint32_t id);

private:
    String m_baseName;
    std::map<uint32_t, BandwidthCounterPair*> m_pairs;
};

} // namespace Ostrel
