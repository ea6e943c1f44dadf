#pragma once
// A station of the network as text, scheme ":/" key=value;... ["#" key=value;...], kept
// both as text and as parsed fields; whichever is stale is rebuilt when asked for.

#include "ostrel/core/string.h"
#include "ostrel/transport/inetaddress.h"

#include <cstdint>
#include <map>

namespace Ostrel {

class StringStream;

class StationURL {
public:
    enum UrlType : int32_t { kUnknown = 0, kPrudp = 1, kPrudps = 2, kUdp = 3 };
    static constexpr uint32_t kMaxTextLength = 1023;
    static constexpr uint32_t kMaxBinaryBytes = 127;

    StationURL();
    explicit StationURL(const char* text);
    explicit StationURL(const String& text);
    StationURL(const StationURL& other);
    StationURL& operator=(const StationURL& other);

    void SetURL(const char* text);
    const String& GetURL();
    // The type the scheme of the text names; 0 (and a trace line) for anything else.
    int32_t GetURLType() const;
    int32_t GetType();
    void SetType(int32_t type);

    String GetAddress();
    bool SetAddress(const char* text);
    void SetAddress(const InetAddress& address);
    const InetAddress& GetInetAddress();
    uint16_t GetPort();
    void SetPort(uint16_t port);

    void SetIntParam(const char* key, int32_t value);
    int32_t GetIntParam(const char* key, int32_t defaultValue);
    void SetParam(const char* key, const char* value, bool hashList = false);
    bool GetParam(const char* key, String& out, bool hashList = false);
    bool SetBinaryParam(const char* key, const uint8_t* bytes, uint32_t length);
    // False (nothing written) when absent, not even hexadecimal text, or too long for the target.
    bool GetBinaryParam(const char* key, uint8_t* target, uint32_t capacity);
    bool RemoveParam(const char* key, bool hashList = false);
    uint32_t ParamCount(bool hashList = false);

    int32_t GetStreamType() { return GetIntParam("stream", 0); }
    void SetStreamType(int32_t v) { SetIntParam("stream", v); }
    int32_t GetStreamID() { return GetIntParam("sid", 0); }
    void SetStreamID(int32_t v) { SetIntParam("sid", v & 0xFF); }
    int32_t GetPrincipalID() { return GetIntParam("PID", 0); }
    void SetPrincipalID(int32_t v) { SetIntParam("PID", v); }
    int32_t GetConnectionID() { return GetIntParam("CID", 0); }
    void SetConnectionID(int32_t v) { SetIntParam("CID", v); }
    int32_t GetStationType() { return GetIntParam("type", 0); }
    void SetStationType(int32_t v) { SetIntParam("type", v); }
    int32_t GetXLSPID() { return GetIntParam("XLSPID", 0); }
    void SetXLSPID(int32_t v) { SetIntParam("XLSPID", v); }
    int32_t GetQNCID() { return GetIntParam("QNCID", 0); }
    void SetQNCID(int32_t v) { SetIntParam("QNCID", v); }

    bool IsValid();
    bool SameStation(StationURL& other);
    bool operator==(StationURL& other) { return GetURL() == other.GetURL(); }
    bool operator!=(StationURL& other) { return !(*this == other); }
    void Trace(uint32_t flags);

private:
    void EnsureParsed();
    void Changed() { m_textUpToDate = false; }
    void Parse();
    bool ParseList(const char* begin, const char* end, bool hashList);
    bool ParseItem(const char* begin, const char* end, bool hashList);
    void Format();

    InetAddress m_address;
    int32_t m_type = kPrudp;
    std::map<String, int32_t> m_intParams;
    std::map<String, String> m_stringParams;
    std::map<String, String> m_hashParams;
    String m_text{static_cast<const char*>(nullptr)};
    bool m_parsed = true;
    bool m_textUpToDate = false;
    bool m_valid = true;
};

StringStream& operator<<(StringStream& out, StationURL& url);

} // namespace Ostrel
