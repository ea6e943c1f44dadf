#include "vesk/text/scriptstring.h"

#include "vesk/core/coreplayer.h"
#include "vesk/script/nametable.h"
#include "vesk/script/numbertools.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

namespace {

// Code page 1252's bytes 0x80-0x9F (0: no character; served as the byte's own value).
constexpr char16_t kCodePage1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

SmallObjectHeap* StringHeap(const CorePlayer* player) { return player != nullptr ? player->heap : nullptr; }

void* StringAlloc(const CorePlayer* player, size_t bytes) { return PlayerMemory::Allocate(StringHeap(player), nullptr, bytes); }

size_t WideLength(const char16_t* text) {
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

char16_t* CopyWide(const CorePlayer* player, const char16_t* text, size_t n) {
    auto* out = static_cast<char16_t*>(StringAlloc(player, (n + 1) * sizeof(char16_t)));
    if (out != nullptr) {
        std::memcpy(out, text, n * sizeof(char16_t));
        out[n] = 0;
    }
    return out;
}

char* CopyBytes(const CorePlayer* player, const char* text, size_t n) {
    auto* out = static_cast<char*>(StringAlloc(player, n + 1));
    if (out != nullptr) {
        std::memcpy(out, text, n);
        out[n] = 0;
    }
    return out;
}

uint16_t MapCase(const uint16_t* keys, const uint16_t* values, uint32_t count, uint16_t c) {
    uint32_t lo = 0;
    uint32_t hi = count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (keys[mid] == c)
            return values[mid];
        if (keys[mid] < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return c;
}

// Wide text into the code page (a new block); none without memory.
char* WideToBytes(const CorePlayer* player, const char16_t* wide, int32_t codePage) {
    const size_t n = WideLength(wide);
    auto* out = static_cast<char*>(StringAlloc(player, n + 1));
    if (out == nullptr)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(WideToCodePage(wide[i], codePage));
    out[n] = 0;
    return out;
}

} // namespace

// ---- UTF-8 and the code page ----

int32_t Utf8SequenceLength(uint8_t lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

uint32_t Utf8DecodeOne(const uint8_t*& p) {
    const uint8_t lead = *p;
    if (lead < 0x80) {
        if (lead != 0)
            ++p;
        return lead;
    }
    int32_t n = 0;
    uint32_t c = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
        n = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        n = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        n = 3;
        c = lead & 0x07;
    } else {
        ++p;
        return 0xFFFD;
    }
    for (int32_t i = 1; i <= n; ++i)
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
    for (int32_t i = 1; i <= n; ++i)
        c = c << 6 | (p[i] & 0x3F);
    const uint32_t minimum = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++p;
        return 0xFFFD;
    }
    p += n + 1;
    return c;
}

size_t DecodeUtf8(const char* text, size_t length, char16_t* out) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const auto* end = p + length;
    size_t n = 0;
    while (p < end && *p != 0) {
        const uint32_t c = Utf8DecodeOne(p);
        if (c > 0xFFFF) {
            if (out != nullptr) {
                out[n] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                out[n + 1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            n += 2;
        } else {
            if (out != nullptr)
                out[n] = static_cast<char16_t>(c);
            ++n;
        }
    }
    return n;
}

size_t EncodeUtf8(const char16_t* text, size_t n, char* out) {
    size_t bytes = 0;
    auto put = [&](uint32_t b) {
        if (out != nullptr)
            out[bytes] = static_cast<char>(b);
        ++bytes;
    };
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

char16_t CodePageToWide(uint8_t byte, int32_t) {
    if (byte >= 0x80 && byte <= 0x9F && kCodePage1252High[byte - 0x80] != 0)
        return kCodePage1252High[byte - 0x80];
    return byte;
}

uint8_t WideToCodePage(char16_t unit, int32_t) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<uint8_t>(unit);
    for (int i = 0; i < 32; ++i)
        if (kCodePage1252High[i] == unit)
            return static_cast<uint8_t>(0x80 + i);
    if (unit >= 0x80 && unit <= 0x9F)
        return static_cast<uint8_t>(unit);
    return '?';
}

uint16_t UpperCaseOf(uint16_t c) { return MapCase(kUpperCaseKeys, kUpperCaseValues, kUpperCaseCount, c); }

uint16_t LowerCaseOf(uint16_t c) { return MapCase(kLowerCaseKeys, kLowerCaseValues, kLowerCaseCount, c); }

bool IsAsciiWide(const char16_t* text, int32_t count) {
    if (text == nullptr)
        return true;
    for (int32_t i = 0; count < 0 ? text[i] != 0 : i < count; ++i)
        if (text[i] > 127)
            return false;
    return true;
}

// ---- StringRep ----

StringRep* StringRep::New(CorePlayer* player) {
    auto* rep = static_cast<StringRep*>(StringAlloc(player, sizeof(StringRep)));
    if (rep == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(rep), 0, sizeof(StringRep));
    rep->player = player;
    rep->refCount = 1;
    return rep;
}

void StringRep::TextChanged() {
    PlayerMemory::Free(utf8Cache);
    utf8Cache = nullptr;
    if (atom != nullptr) {
        atom->Release();
        atom = nullptr;
    }
}

void StringRep::Release() {
    if (--refCount != 0)
        return;
    TextChanged();
    PlayerMemory::Free(wide);
    PlayerMemory::Free(bytes);
    PlayerMemory::Free(this);
}

StringRep* StringRep::Copy(const StringRep* other) {
    StringRep* rep = New(other->player);
    if (rep == nullptr)
        return nullptr;
    rep->flags = other->flags;
    rep->byteLength = other->byteLength;
    bool ok = true;
    if (other->utf8Cache != nullptr)
        ok &= (rep->utf8Cache = CopyBytes(rep->player, other->utf8Cache, std::strlen(other->utf8Cache))) != nullptr;
    if (other->bytes != nullptr)
        ok &= (rep->bytes = CopyBytes(rep->player, other->bytes, std::strlen(other->bytes))) != nullptr;
    else if (other->wide != nullptr)
        ok &= (rep->wide = CopyWide(rep->player, other->wide, WideLength(other->wide))) != nullptr;
    if (!ok) {
        rep->Release();
        return nullptr;
    }
    if (other->atom != nullptr) {
        rep->atom = other->atom;
        rep->atom->AddRef();
    }
    return rep;
}

uint32_t StringRep::ByteLength() {
    if (byteLength == 0) {
        if (bytes != nullptr)
            byteLength = static_cast<uint32_t>(std::strlen(bytes));
        else if (wide != nullptr)
            byteLength = static_cast<uint32_t>(2 * WideLength(wide));
    }
    return byteLength;
}

int32_t StringRep::CharCount() {
    if (bytes == nullptr)
        return static_cast<int32_t>(ByteLength() / 2);
    // Double-byte pages wait for the text services; single-byte pages count bytes.
    return static_cast<int32_t>(ByteLength());
}

bool StringRep::ToWide() {
    if (bytes == nullptr)
        return true;
    const size_t n = std::strlen(bytes);
    auto* w = static_cast<char16_t*>(StringAlloc(player, (n + 1) * sizeof(char16_t)));
    if (w == nullptr)
        return false;
    for (size_t i = 0; i < n; ++i)
        w[i] = CodePageToWide(static_cast<uint8_t>(bytes[i]), CodePage());
    w[n] = 0;
    PlayerMemory::Free(bytes);
    bytes = nullptr;
    wide = w;
    byteLength = static_cast<uint32_t>(2 * n);
    if (n == 0) {
        PlayerMemory::Free(wide);
        wide = nullptr;
    }
    return true;
}

const char* StringRep::Text() {
    if (IsLegacy()) {
        if (bytes != nullptr)
            return bytes;
        if (wide == nullptr)
            return "";
        if (utf8Cache == nullptr)
            utf8Cache = WideToBytes(player, wide, CodePage());
        return utf8Cache;
    }
    if (wide == nullptr)
        return bytes != nullptr ? bytes : "";
    if (utf8Cache == nullptr) {
        const size_t units = WideLength(wide);
        const size_t n = EncodeUtf8(wide, units, nullptr);
        auto* out = static_cast<char*>(StringAlloc(player, n + 1));
        if (out == nullptr)
            return nullptr;
        EncodeUtf8(wide, units, out);
        out[n] = 0;
        utf8Cache = out;
    }
    return utf8Cache;
}

char* StringRep::Utf8() {
    if (IsEmpty() || !ToWide())
        return nullptr;
    const bool legacy = IsLegacy();
    flags &= static_cast<uint8_t>(~kLegacy); // Text() gives UTF-8 of the wide text
    PlayerMemory::Free(utf8Cache);
    utf8Cache = nullptr;
    const char* t = Text();
    char* copy = t != nullptr ? CopyBytes(player, t, std::strlen(t)) : nullptr;
    if (legacy) {
        flags |= kLegacy;
        PlayerMemory::Free(utf8Cache);
        utf8Cache = nullptr;
    }
    return copy;
}

char* StringRep::ToBytes() {
    const char* t = Text();
    return t != nullptr ? CopyBytes(player, t, std::strlen(t)) : nullptr;
}

NameEntry* StringRep::Atom() {
    if (atom == nullptr)
        atom = InternName(Text(), player);
    return atom;
}

double StringRep::CharCodeAt(int32_t position) {
    if (position < 0 || !ToWide())
        return NumberTools::NotANumber();
    if (position >= CharCount())
        return IsLegacy() ? 0.0 : NumberTools::NotANumber();
    return wide[position];
}

StringRep* StringRep::Concat(StringRep* a, StringRep* b) {
    StringRep* rep = New(a->player);
    if (rep == nullptr)
        return nullptr;
    rep->flags = a->flags;
    if (a->IsEmpty() && b->IsEmpty())
        return rep;
    if (a->bytes != nullptr && (b->bytes != nullptr || b->IsEmpty())) {
        const size_t na = std::strlen(a->bytes);
        const size_t nb = b->bytes != nullptr ? std::strlen(b->bytes) : 0;
        auto* out = static_cast<char*>(StringAlloc(rep->player, na + nb + 1));
        if (out == nullptr) {
            rep->Release();
            return nullptr;
        }
        std::memcpy(out, a->bytes, na);
        if (nb != 0)
            std::memcpy(out + na, b->bytes, nb);
        out[na + nb] = 0;
        rep->bytes = out;
        rep->byteLength = static_cast<uint32_t>(na + nb);
        return rep;
    }
    if (b->bytes != nullptr && a->IsEmpty()) {
        rep->bytes = CopyBytes(rep->player, b->bytes, std::strlen(b->bytes));
        if (rep->bytes == nullptr) {
            rep->Release();
            return nullptr;
        }
        return rep;
    }
    if (!a->ToWide() || !b->ToWide()) {
        rep->Release();
        return nullptr;
    }
    const size_t na = WideLength(a->wide);
    const size_t nb = WideLength(b->wide);
    auto* out = static_cast<char16_t*>(StringAlloc(rep->player, (na + nb + 1) * sizeof(char16_t)));
    if (out == nullptr) {
        rep->Release();
        return nullptr;
    }
    if (na != 0)
        std::memcpy(out, a->wide, na * sizeof(char16_t));
    if (nb != 0)
        std::memcpy(out + na, b->wide, nb * sizeof(char16_t));
    out[na + nb] = 0;
    rep->wide = out;
    rep->byteLength = static_cast<uint32_t>(2 * (na + nb));
    return rep;
}

StringRep* StringRep::Substring(StringRep* source, int32_t position, int32_t count) {
    StringRep* rep = New(source->player);
    if (rep == nullptr)
        return nullptr;
    rep->flags = source->flags;
    if (!source->ToWide())
        return rep;
    const int32_t length = source->CharCount();
    // Both clamped to the text, so no read goes outside it.
    if (position < 0)
        position = 0;
    if (position > length)
        position = length;
    if (count < 0)
        count = 0;
    if (count > length - position)
        count = length - position;
    if (count == 0)
        return rep;
    rep->wide = CopyWide(rep->player, source->wide + position, static_cast<size_t>(count));
    rep->byteLength = rep->wide != nullptr ? static_cast<uint32_t>(2 * count) : 0;
    return rep;
}

int32_t StringRep::Compare(StringRep* a, StringRep* b) {
    if (a == b)
        return 0;
    auto emptyOrder = [](StringRep* x, StringRep* y, int32_t* out) {
        const bool ex = x->IsEmpty();
        const bool ey = y->IsEmpty();
        if (!ex && !ey)
            return false;
        *out = ex ? (ey ? 0 : 1) : -1;
        return true;
    };
    int32_t result = 0;
    if (emptyOrder(a, b, &result))
        return result;
    if (a->IsLegacy() && b->IsLegacy()) {
        if (a->bytes != nullptr && b->wide != nullptr)
            a->ToWide();
        else if (a->wide != nullptr && b->bytes != nullptr)
            b->ToWide();
        if (emptyOrder(a, b, &result))
            return result;
    } else if (a->IsLegacy() != b->IsLegacy()) {
        StringRep* legacy = a->IsLegacy() ? a : b;
        legacy->ToWide();
        if (emptyOrder(a, b, &result))
            return result;
        if (!IsAsciiWide(a->wide, -1) || !IsAsciiWide(b->wide, -1))
            return 1;
    } else {
        // Both non-legacy: UTF-16 texts.
    }
    if (a->bytes != nullptr && b->bytes != nullptr) {
        const auto* p = reinterpret_cast<const uint8_t*>(a->bytes);
        const auto* q = reinterpret_cast<const uint8_t*>(b->bytes);
        while (*p != 0 && *p == *q) {
            ++p;
            ++q;
        }
        return static_cast<int32_t>(*p) - static_cast<int32_t>(*q);
    }
    a->ToWide();
    b->ToWide();
    const char16_t* p = a->wide != nullptr ? a->wide : u"";
    const char16_t* q = b->wide != nullptr ? b->wide : u"";
    while (*p != 0 && *p == *q) {
        ++p;
        ++q;
    }
    return static_cast<int32_t>(*p) - static_cast<int32_t>(*q);
}

// ---- StringRef ----

StringRef::StringRef(const StringRef& other) : player(other.player), rep(other.rep) {
    if (rep != nullptr)
        rep->AddRef();
}

StringRef& StringRef::operator=(const StringRef& other) {
    if (other.rep != nullptr)
        other.rep->AddRef();
    Reset();
    player = other.player;
    rep = other.rep;
    return *this;
}

void StringRef::Reset() {
    if (rep != nullptr)
        rep->Release();
    rep = nullptr;
}

StringRef StringRef::FromBytes(CorePlayer* player, const char* text, size_t length, int32_t swfVersion,
                               int32_t codePage) {
    StringRef out(player);
    StringRep* rep = StringRep::New(player);
    if (rep == nullptr)
        return out;
    if (text == nullptr)
        length = 0;
    if (swfVersion < 6) {
        rep->flags = static_cast<uint8_t>((codePage & 0x7F) * 2 + 1);
        if (length != 0 && (rep->bytes = CopyBytes(player, text, length)) == nullptr) {
            rep->Release();
            return out;
        }
        rep->byteLength = static_cast<uint32_t>(length);
    } else if (length != 0) {
        const size_t units = DecodeUtf8(text, length, nullptr);
        auto* w = static_cast<char16_t*>(StringAlloc(player, (units + 1) * sizeof(char16_t)));
        // The UTF-8 form is kept as the cache, so the player's readers need no encoding.
        char* cache = CopyBytes(player, text, strnlen(text, length));
        if (w == nullptr || cache == nullptr) {
            PlayerMemory::Free(w);
            PlayerMemory::Free(cache);
            rep->Release();
            return out;
        }
        DecodeUtf8(text, length, w);
        w[units] = 0;
        rep->wide = w;
        rep->utf8Cache = cache;
        rep->byteLength = static_cast<uint32_t>(2 * units);
        if (units == 0) {
            PlayerMemory::Free(rep->wide);
            rep->wide = nullptr;
            PlayerMemory::Free(rep->utf8Cache);
            rep->utf8Cache = nullptr;
        }
    }
    out.rep = rep;
    return out;
}

StringRef StringRef::FromText(CorePlayer* player, const char* text, int32_t swfVersion, int32_t codePage) {
    return FromBytes(player, text, text != nullptr ? std::strlen(text) : 0, swfVersion, codePage);
}

StringRef StringRef::FromWide(CorePlayer* player, const char16_t* text, int32_t swfVersion, int32_t codePage) {
    StringRef out(player);
    StringRep* rep = StringRep::New(player);
    if (rep == nullptr)
        return out;
    if (swfVersion < 6)
        rep->flags = static_cast<uint8_t>((codePage & 0x7F) * 2 + 1);
    const size_t n = WideLength(text);
    if (n != 0) {
        if ((rep->wide = CopyWide(player, text, n)) == nullptr) {
            rep->Release();
            return out;
        }
        rep->byteLength = static_cast<uint32_t>(2 * n);
    }
    out.rep = rep;
    return out;
}

StringRef StringRef::Empty(CorePlayer* player) {
    StringRef out(player);
    out.rep = StringRep::New(player);
    return out;
}

StringRef StringRef::Share(StringRep* rep) {
    StringRef out(rep != nullptr ? rep->player : nullptr);
    out.rep = rep;
    if (rep != nullptr)
        rep->AddRef();
    return out;
}

StringRef StringRef::Concat(const StringRef& a, const StringRef& b) {
    CorePlayer* player = a.player != nullptr ? a.player : b.player;
    StringRef out(player);
    const bool ta = !a.IsEmpty();
    const bool tb = !b.IsEmpty();
    if (ta && tb)
        out.rep = StringRep::Concat(a.rep, b.rep);
    else if (ta || tb)
        out.rep = StringRep::Copy(ta ? a.rep : b.rep);
    else
        out.rep = StringRep::New(player);
    return out;
}

void StringRef::Append(const StringRef& other) {
    if (rep == nullptr || other.IsEmpty())
        return;
    StringRep* joined = IsEmpty() ? StringRep::Copy(other.rep) : StringRep::Concat(rep, other.rep);
    if (joined == nullptr)
        return;
    rep->Release();
    rep = joined;
}

bool StringRef::MakeUnique() {
    if (rep == nullptr || rep->refCount <= 1)
        return true;
    StringRep* copy = StringRep::Copy(rep);
    if (copy == nullptr)
        return false;
    rep->Release();
    rep = copy;
    return true;
}

namespace {
void MapRep(StringRep* rep, bool upper) {
    if (!rep->ToWide() || rep->wide == nullptr)
        return;
    char16_t* p = rep->wide;
    // ASCII units up to the first unit above 127 through the delta tables, the rest
    // through the Unicode map.
    for (; *p != 0 && *p <= 127; ++p) {
        const char16_t c = *p;
        if (upper && c >= 'a' && c <= 'z')
            *p = static_cast<char16_t>(c ^ 32);
        else if (!upper && c >= 'A' && c <= 'Z')
            *p = static_cast<char16_t>(c ^ 32);
    }
    for (; *p != 0; ++p)
        *p = upper ? UpperCaseOf(*p) : LowerCaseOf(*p);
    rep->TextChanged();
}
} // namespace

void StringRef::ToUpperCase() {
    if (IsEmpty() || !MakeUnique())
        return;
    MapRep(rep, true);
}

void StringRef::ToLowerCase() {
    if (IsEmpty() || !MakeUnique())
        return;
    MapRep(rep, false);
}

StringRef StringRef::Slice(int32_t start, int32_t end) const {
    if (IsEmpty())
        return Empty(player);
    const int32_t count = rep->CharCount();
    if (end == -1)
        end = count;
    if (start == end || start >= count)
        return Empty(player);
    StringRef out(player);
    // Substring clamps a negative start and an end past the text.
    if (end - start <= 0)
        return Empty(player);
    out.rep = StringRep::Substring(rep, start, end - start);
    return out;
}

bool StringRef::RegionEquals(int32_t start, int32_t end, const StringRef& other) const {
    if (IsEmpty() || start == end || start >= rep->CharCount())
        return other.IsEmpty();
    const int32_t count = rep->CharCount();
    if (end == -1 || end > count)
        end = count;
    if (start < 0)
        start = 0;
    const int32_t length = end - start;
    if (other.CharCount() != length)
        return false;
    if (IsLegacy() || other.IsLegacy()) {
        StringRef slice = Slice(start, end);
        return slice.Equals(other);
    }
    if (!rep->ToWide() || !other.rep->ToWide())
        return false;
    if (length <= 0)
        return true;
    return std::memcmp(rep->wide + start, other.rep->wide, size_t(length) * sizeof(char16_t)) == 0;
}

int32_t StringRef::Compare(const StringRef& other) const {
    if (rep == nullptr || other.rep == nullptr)
        return 0;
    return StringRep::Compare(rep, other.rep);
}

bool StringRef::Equals(const StringRef& other) const {
    if (rep == nullptr || other.rep == nullptr)
        return false;
    return StringRep::Compare(rep, other.rep) == 0;
}

} // namespace Vesk
