#include "vesk/core/urlrecord.h"

#include <cstdlib>
#include <cstring>

namespace Vesk {

namespace {

char LowerUrlChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool StartsNoCase(const char* text, const char* prefix) {
    for (; *prefix != 0; ++text, ++prefix)
        if (*text == 0 || LowerUrlChar(*text) != *prefix)
            return false;
    return true;
}

bool IsSlash(char c) { return c == '/' || c == '\\'; }

bool AssignRange(SharedByteString* out, const char* from, size_t length) {
    if (length == 0) {
        out->Release();
        return true;
    }
    if (!out->Allocate(length, 1, 0))
        return false;
    std::memcpy(out->Data(), from, length);
    return out->CString() != nullptr;
}

} // namespace

bool IsPrivateIPv4(const char* host, size_t length) {
    int32_t parts[4] = {-1, -1, -1, -1};
    int32_t count = 0;
    int32_t value = -1;
    for (size_t i = 0; i <= length; ++i) {
        const char c = i < length ? host[i] : '.';
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 255)
                return false;
        } else if (c == '.') {
            if (value < 0 || count == 4)
                return false;
            parts[count++] = value;
            value = -1;
        } else {
            return false;
        }
    }
    if (count != 4)
        return false;
    return parts[0] == 10 || parts[0] == 127 || (parts[0] == 172 && parts[1] >= 16 && parts[1] <= 31) ||
           (parts[0] == 192 && parts[1] == 168);
}

void UrlRecord::Clear() {
    text.Release();
    scheme.Release();
    host.Release();
    path.Release();
    port = 80;
    kind = kNeverMatches;
}

bool UrlRecord::SameText(const char* other) const {
    const char* mine = Text();
    return std::strcmp(mine, other != nullptr ? other : "") == 0;
}

bool UrlRecord::Set(const char* value, const UrlRecord* base, bool resolve) {
    Clear();
    if (value == nullptr)
        return true;
    // A relative text (no scheme, no share prefix) takes the base's folder.
    const bool absolute = std::strstr(value, "://") != nullptr || (IsSlash(value[0]) && IsSlash(value[1]));
    if (resolve && base != nullptr && !absolute && base->text.Length() != 0) {
        const char* b = base->Text();
        const char* cut = std::strrchr(b, '/');
        const size_t keep = cut != nullptr ? static_cast<size_t>(cut - b) + 1 : 0;
        const size_t add = std::strlen(value);
        if (!text.Allocate(keep + add, 1, 0))
            return false;
        std::memcpy(text.Data(), b, keep);
        std::memcpy(text.Data() + keep, value, add);
    } else if (!text.Assign(value)) {
        return false;
    }
    if (text.CString() == nullptr)
        return false;
    const char* t = text.Data() != nullptr ? text.Data() : "";
    const size_t n = text.Length();
    if (StartsNoCase(t, "file://")) {
        kind = kLocalFile;
        AssignRange(&scheme, t, 4);
        AssignRange(&path, t + 7, n - 7);
        return true;
    }
    if (IsSlash(t[0]) && IsSlash(t[1])) {
        const char* h = t + 2;
        size_t hl = 0;
        while (h[hl] != 0 && !IsSlash(h[hl]))
            ++hl;
        bool dotted = false;
        bool digits = hl != 0;
        for (size_t i = 0; i < hl; ++i) {
            dotted = dotted || h[i] == '.';
            digits = digits && h[i] >= '0' && h[i] <= '9';
        }
        AssignRange(&host, h, hl);
        AssignRange(&path, h + hl, n - 2 - hl);
        kind = (dotted || digits) && !IsPrivateIPv4(h, hl) ? kNetworkShare : kNeverMatches;
        return true;
    }
    const char* sep = std::strstr(t, "://");
    if (sep == nullptr) {
        kind = kNeverMatches;
        AssignRange(&path, t, n);
        return true;
    }
    AssignRange(&scheme, t, static_cast<size_t>(sep - t));
    const char* h = sep + 3;
    size_t hl = 0;
    while (h[hl] != 0 && h[hl] != '/' && h[hl] != ':')
        ++hl;
    AssignRange(&host, h, hl);
    port = StartsNoCase(t, "https://") ? 443 : 80;
    const char* rest = h + hl;
    if (*rest == ':') {
        port = std::atoi(rest + 1);
        while (*rest != 0 && *rest != '/')
            ++rest;
    }
    AssignRange(&path, rest, std::strlen(rest));
    kind = kNetwork;
    return true;
}

} // namespace Vesk
