#include "ostrel/transport/inetaddress.h"

#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/transport/badevents.h"
#include "platform/net/net.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {

uint32_t ToNetwork32(uint32_t value) {
    return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
}
uint16_t ToNetwork16(uint16_t value) {
    return std::endian::native == std::endian::little ? __builtin_bswap16(value) : value;
}

// The system's resolver: the first IPv4 address of the name.
bool SystemLookup(const char* name, uint32_t* hostOrderAddress) {
    uint32_t networkOrder = 0;
    if (!Platform::Net::LookupIPv4(name, &networkOrder))
        return false;
    *hostOrderAddress = ToNetwork32(networkOrder);
    return true;
}

std::atomic<InetAddress::LookupHook> g_lookup{&SystemLookup};

} // namespace

InetAddress::InetAddress(const char* text, uint16_t port) {
    SetAddress(text);
    SetPort(port);
}

bool InetAddress::ParseDotted(const char* text, uint32_t* hostOrderAddress) {
    if (text == nullptr)
        return false;
    uint32_t result = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (*p != '.')
                return false;
            ++p;
        }
        uint32_t value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (digits == 1 && value == 0)
                return false; // no leading zeros
            value = value * 10 + static_cast<uint32_t>(*p - '0');
            if (++digits > 3 || value > 255)
                return false;
            ++p;
        }
        if (digits == 0)
            return false;
        result = (result << 8) | value;
    }
    if (*p != '\0')
        return false;
    *hostOrderAddress = result;
    return true;
}

void InetAddress::SetLookupHook(LookupHook hook) { g_lookup.store(hook ? hook : &SystemLookup); }
InetAddress::LookupHook InetAddress::GetLookupHook() { return g_lookup.load(); }

bool InetAddress::SetAddress(const char* text) {
    if (text == nullptr)
        return false;
    if (std::strcmp(text, "255.255.255.255") == 0) {
        m_address = 0xFFFFFFFF;
        return true;
    }
    char copy[256];
    std::snprintf(copy, sizeof(copy), "%s", text);
    uint32_t value = 0;
    if (ParseDotted(copy, &value)) {
        SetAddress(value);
        return true;
    }
    Log::Print(Log::kWarning, "Inet Address \"%s\" requires a lookup", copy);
    CountBadEvent(BadEvents::kHostNameLookup);
    if (!g_lookup.load()(copy, &value))
        return false;
    SetAddress(value);
    return true;
}

void InetAddress::SetAddress(uint32_t hostOrderAddress) { m_address = ToNetwork32(hostOrderAddress); }
uint32_t InetAddress::GetAddress() const { return ToNetwork32(m_address); }
bool InetAddress::IsLoopback() const { return GetAddress() == 0x7F000001; }
void InetAddress::SetPort(uint16_t hostOrderPort) { m_port = ToNetwork16(hostOrderPort); }
uint16_t InetAddress::GetPort() const { return ToNetwork16(m_port); }

bool InetAddress::GetAddressText(char* buffer, uint32_t size) const {
    if (buffer == nullptr || size < kTextSize)
        return false;
    const uint32_t a = GetAddress();
    std::snprintf(buffer, size, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
    return true;
}

bool InetAddress::GetPortText(char* buffer, uint32_t size) const {
    if (buffer == nullptr || size == 0)
        return false;
    std::snprintf(buffer, size, "%u", static_cast<unsigned>(GetPort()));
    return true;
}

void InetAddress::ToText(char* buffer) const {
    char address[kTextSize];
    GetAddressText(address, sizeof(address));
    std::snprintf(buffer, 22, "%s:%u", address, static_cast<unsigned>(GetPort()));
}

String InetAddress::ToString() const {
    char text[22];
    ToText(text);
    return String(text);
}

void InetAddress::Trace(uint32_t flags) const {
    if (!TraceLog::GetInstance()->HasAnyFlag(flags))
        return;
    char text[22];
    ToText(text);
    TraceLog::GetInstance()->Print("%s", text);
}

bool InetAddress::IsLess(const InetAddress& other) const {
    const int64_t key = static_cast<int64_t>(static_cast<int32_t>(m_address)) * 4294967296LL + GetPort();
    const int64_t otherKey = static_cast<int64_t>(static_cast<int32_t>(other.m_address)) * 4294967296LL + other.GetPort();
    return key < otherKey;
}

StringStream& operator<<(StringStream& out, const InetAddress& address) {
    char text[22];
    address.ToText(text);
    return out << text;
}

struct BandwidthRegistry {
    static MutexPrimitive& Lock() {
        static MutexPrimitive lock;
        return lock;
    }
    static BandwidthCounter* first;
    static BandwidthCounter* last;
    static uint32_t count;
};
BandwidthCounter* BandwidthRegistry::first = nullptr;
BandwidthCounter* BandwidthRegistry::last = nullptr;
uint32_t BandwidthRegistry::count = 0;

BandwidthCounter::BandwidthCounter(const char* name) : m_name(name) {
    MutexPrimitive& lock = BandwidthRegistry::Lock();
    lock.EnterRaw();
    m_previous = BandwidthRegistry::last;
    if (m_previous)
        m_previous->m_next = this;
    else
        BandwidthRegistry::first = this;
    BandwidthRegistry::last = this;
    ++BandwidthRegistry::count;
    lock.LeaveRaw();
}

BandwidthCounter::~BandwidthCounter() {
    MutexPrimitive& lock = BandwidthRegistry::Lock();
    lock.EnterRaw();
    (m_previous ? m_previous->m_next : BandwidthRegistry::first) = m_next;
    (m_next ? m_next->m_previous : BandwidthRegistry::last) = m_previous;
    --BandwidthRegistry::count;
    lock.LeaveRaw();
}

void BandwidthCounter::Add(uint32_t value) {
    m_total += value;
    ++m_count;
    if (value < m_minimum)
        m_minimum = value;
    if (value > m_maximum)
        m_maximum = value;
}

void BandwidthCounter::Reset() {
    m_minimum = 0xFFFFFFFF;
    m_maximum = 0;
    m_total = 0;
    m_count = 0;
}

void BandwidthCounter::FormatLine(char* line, size_t size) const {
    std::snprintf(line, size, "BandwidthCounter %s: Mn= %u, Mx=%u, T=%u, Nb=%u", m_name.CStr() ? m_name.CStr() : "",
                  m_minimum, m_maximum, m_total, m_count);
}

void BandwidthCounter::Trace(uint32_t flags) const {
    if (!TraceLog::GetInstance()->HasAnyFlag(flags))
        return;
    char line[512];
    FormatLine(line, sizeof(line));
    TraceLog::GetInstance()->Print("%s", line);
}

void BandwidthCounter::Log() const {
    char line[512];
    FormatLine(line, sizeof(line));
    Log::Print(Log::kInfo, "%s", line);
}

void BandwidthCounter::ResetAllBandwidthCounters() {
    MutexPrimitive& lock = BandwidthRegistry::Lock();
    lock.EnterRaw();
    for (BandwidthCounter* c = BandwidthRegistry::first; c; c = c->m_next)
        c->Reset();
    lock.LeaveRaw();
}

void BandwidthCounter::LogAllBandwidthCounters(bool onlyUsed) {
    MutexPrimitive& lock = BandwidthRegistry::Lock();
    lock.EnterRaw();
    for (BandwidthCounter* c = BandwidthRegistry::first; c; c = c->m_next)
        if (!onlyUsed || c->m_count != 0)
            c->Log();
    lock.LeaveRaw();
}

uint32_t BandwidthCounter::GetNumberOfCounters() {
    MutexPrimitive& lock = BandwidthRegistry::Lock();
    lock.EnterRaw();
    const uint32_t count = BandwidthRegistry::count;
    lock.LeaveRaw();
    return count;
}

BandwidthCounterPair::BandwidthCounterPair(const char* name)
    : m_incoming((String(name) + "/Incoming").CStr()), m_outgoing((String(name) + "/Outgoing").CStr()) {}

BandwidthCounterMap::~BandwidthCounterMap() {
    for (auto& entry : m_pairs)
        delete entry.second;
}

BandwidthCounterPair* BandwidthCounterMap::GetCounters(uint32_t id) {
    auto it = m_pairs.find(id);
    if (it != m_pairs.end())
        return it->second;
    String name;
    name.Format("%s %d", m_baseName.CStr() ? m_baseName.CStr() : "", static_cast<int>(id));
    auto* pair = new BandwidthCounterPair(name.CStr());
    m_pairs.emplace(id, pair);
    return pair;
}

} // namespace Ostrel
