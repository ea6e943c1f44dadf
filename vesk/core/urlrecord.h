#pragma once
// The core's parsed URL: its text and parts, and the kind word that domain
// matching reads. The full parser with resolution rules extends this one.

#include "vesk/system/sharedstring.h"

#include <cstdint>

namespace Vesk {

class UrlRecord {
public:
    static constexpr int32_t kNetwork = 0;
    static constexpr int32_t kLocalFile = 1;
    static constexpr int32_t kNetworkShare = 2;
    static constexpr int32_t kNeverMatches = 3;

    explicit UrlRecord(void* owner = nullptr) : text(owner), scheme(owner), host(owner), path(owner) {}

    // Stores text (resolved against base when resolve is set and a base is given)
    // and parses it. False without memory; the record is then empty.
    bool Set(const char* value, const UrlRecord* base, bool resolve);
    void Clear();
    const char* Text() const { return text.Data() ? text.Data() : ""; }
    bool SameText(const char* other) const;

    SharedByteString text;
    SharedByteString scheme;
    SharedByteString host;
    SharedByteString path;
    int32_t port = 80;
    int32_t kind = kNeverMatches;
};

// 10/8, 172.16/12, 192.168/16 and 127/8 in dotted form.
bool IsPrivateIPv4(const char* host, size_t length);

} // namespace Vesk
