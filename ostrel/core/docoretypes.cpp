#include "ostrel/core/docoretypes.h"

#include "ostrel/core/log.h"
#include "ostrel/core/stringconversion.h"
#include "ostrel/core/systemsetting.h"

#include <bit>
#include <cstring>

namespace Ostrel::DOCoreTypes {

namespace {

template <typename U>
bool AddUnsigned(ByteStream& stream, U value) {
    return Detail::PutLittle(stream, value);
}

template <typename U>
bool ExtractUnsigned(ByteStream& stream, U& value) {
    return Detail::GetLittle(stream, value);
}

enum class Conversion { kNone, kLatin1ToUtf8, kUtf8ToLatin1 };

// What an outgoing text becomes; the reader does the opposite. Asked for every text.
inline __attribute__((always_inline)) Conversion OutgoingConversion() {
    static SystemSetting& setting = SystemSetting::ConnectionEncoding();
    const uint32_t encoding = setting.GetValue();
    const uint32_t mode = String::GetCharacterMode();
    if (encoding == 1 && mode == 0)
        return Conversion::kLatin1ToUtf8;
    if (encoding == 0 && mode == 1)
        return Conversion::kUtf8ToLatin1;
    return Conversion::kNone;
}

Conversion Opposite(Conversion c) {
    if (c == Conversion::kLatin1ToUtf8)
        return Conversion::kUtf8ToLatin1;
    if (c == Conversion::kUtf8ToLatin1)
        return Conversion::kLatin1ToUtf8;
    return Conversion::kNone;
}

String Convert(const char* text, Conversion conversion) {
    String out;
    switch (conversion) {
    case Conversion::kNone:
        out = text;
        break;
    case Conversion::kLatin1ToUtf8: {
        const uint32_t size = GetLatin1ToUtf8Size(text);
        out.Reserve(size);
        if (out.CStr() != nullptr)
            Latin1ToUtf8(text, const_cast<char*>(out.CStr()), size);
        break;
    }
    case Conversion::kUtf8ToLatin1: {
        const uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
        out.Reserve(size);
        if (out.CStr() != nullptr)
            Utf8ToLatin1(text, const_cast<char*>(out.CStr()), size);
        break;
    }
    }
    return out;
}

// Writes uint16 N then the N bytes of a present text, terminator included.
bool AddRawTextBytes(ByteStream& stream, const char* bytes) {
    const size_t n = std::strlen(bytes) + 1;
    if (n > 0xFFFF) {
        stream.RaiseErrorFlag();
        return false;
    }
    AddUnsigned(stream, static_cast<uint16_t>(n));
    return stream.Put(bytes, static_cast<uint32_t>(n));
}

bool AddTextBytes(ByteStream& stream, const char* text) {
    const Conversion conversion = OutgoingConversion();
    if (conversion == Conversion::kNone)
        return AddRawTextBytes(stream, text);
    const String converted = Convert(text, conversion);
    return AddRawTextBytes(stream, converted.CStr() ? converted.CStr() : "");
}

// Reads uint16 N and N bytes into a terminated, converted text. N = 0 gives no text.
bool ExtractTextBytes(ByteStream& stream, String& out, uint16_t& n) {
    if (!ExtractUnsigned(stream, n))
        return false;
    if (!stream.CheckRead(n))
        return false;
    if (n == 0) {
        out = String();
        return true;
    }
    const Conversion conversion = Opposite(OutgoingConversion());
    // Without a conversion the bytes go straight into the target's new block.
    String raw;
    raw.Reserve(static_cast<uint32_t>(n) + 1);
    char* bytes = const_cast<char*>(raw.CStr());
    if (bytes == nullptr)
        return false;
    stream.Read(bytes, n);
    bytes[n] = '\0';
    if (conversion == Conversion::kNone)
        out.Swap(raw);
    else
        out = Convert(bytes, conversion);
    return true;
}

} // namespace

bool Add(ByteStream& stream, const Result& value) { return AddUnsigned(stream, value.GetReturnCode()); }
bool Add(ByteStream& stream, const Time& value) { return AddUnsigned(stream, value.GetValue()); }
bool Add(ByteStream& stream, const DateTime& value) { return AddUnsigned(stream, value.GetValue()); }

bool Add(ByteStream& stream, const String& value) {
    if (value.CStr() == nullptr)
        return AddUnsigned(stream, static_cast<uint16_t>(0));
    return AddTextBytes(stream, value.CStr());
}

bool Add(ByteStream& stream, const qBuffer& value) {
    if (value.Size() > 0xFFFF) {
        // The length has 16 bits: such a value is never sent.
        Log::Print(Log::kError, "The size of a qBuffer exceeds 16 bits.");
        stream.RaiseErrorFlag();
        return false;
    }
    AddUnsigned(stream, static_cast<uint16_t>(value.Size()));
    return stream.Write(value.Data(), value.Size());
}

bool Add(ByteStream& stream, const Buffer& value) {
    Buffer& buffer = const_cast<Buffer&>(value);
    const uint32_t size = buffer.GetContentSize();
    return size == 0 || stream.Write(buffer.GetData(), size);
}

bool Extract(ByteStream& stream, Result& value) {
    uint32_t code = 0;
    if (!ExtractUnsigned(stream, code))
        return false;
    value = Result(code);
    return true;
}

bool Extract(ByteStream& stream, Time& value) {
    uint64_t raw = 0;
    if (!ExtractUnsigned(stream, raw))
        return false;
    value.SetValue(raw);
    return true;
}

bool Extract(ByteStream& stream, DateTime& value) {
    uint64_t raw = 0;
    if (!ExtractUnsigned(stream, raw))
        return false;
    value = DateTime(static_cast<uint32_t>(raw), static_cast<uint32_t>(raw >> 32));
    return true;
}

bool Extract(ByteStream& stream, String& value) {
    if (OutgoingConversion() == Conversion::kNone) {
        uint16_t n = 0;
        if (!ExtractUnsigned(stream, n) || (!stream.CanRead(n) && !stream.CheckRead(n)))
            return false;
        // A target whose block has room takes the text in place: no allocation per read.
        const uint32_t room = value.GetBlockCount();
        if (n != 0 && (room > n || (room == n && stream.GetCurrent()[n - 1] == '\0'))) {
            char* text = const_cast<char*>(value.CStr());
            stream.Get(text, n);
            text[room > n ? n : n - 1] = '\0';
            return true;
        }
        stream.SetPosition(stream.GetPosition() - 2);
    }
    uint16_t n = 0;
    String text;
    if (!ExtractTextBytes(stream, text, n))
        return false;
    value.Swap(text);
    return true;
}

bool Extract(ByteStream& stream, qBuffer& value) {
    uint16_t n = 0;
    if (!ExtractUnsigned(stream, n))
        return false;
    if (!stream.CheckRead(n))
        return false;
    value.Clear();
    value.Append(stream.GetCurrent(), n);
    stream.SetPosition(stream.GetPosition() + n);
    return true;
}

bool Extract(ByteStream& stream, Buffer& value) {
    value.Clear();
    stream.ReadRest(value);
    return true;
}

bool Add(ByteStream& stream, const StationURL& value) {
    StationURL copy(value); // formatting a stale text changes the URL
    return Add(stream, copy.GetURL());
}

bool Extract(ByteStream& stream, StationURL& value) {
    String text;
    if (!Extract(stream, text))
        return false;
    value.SetURL(text.CStr());
    return true;
}

bool AddText(ByteStream& stream, const char* text, uint32_t capacity) {
    if (text == nullptr)
        return AddUnsigned(stream, static_cast<uint16_t>(0));
    if (capacity == 0 || std::strlen(text) > capacity - 1) {
        stream.RaiseErrorFlag();
        return false;
    }
    return AddTextBytes(stream, text);
}

bool ExtractText(ByteStream& stream, char* text, uint32_t capacity) {
    uint16_t n = 0;
    String received;
    if (!ExtractTextBytes(stream, received, n))
        return false;
    if (n == 0 || capacity == 0)
        return false; // no text sent: the array keeps its value
    const char* bytes = received.CStr() ? received.CStr() : "";
    const size_t length = std::strlen(bytes);
    if (length + 1 <= capacity) {
        std::memcpy(text, bytes, length + 1);
        return true;
    }
    std::memcpy(text, bytes, capacity - 1);
    text[capacity - 1] = '\0';
    if (n > capacity)
        stream.RaiseErrorFlag();
    return false;
}

} // namespace Ostrel::DOCoreTypes
