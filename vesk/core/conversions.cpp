#include "vesk/core/conversions.h"

#include "vesk/core/coreplayer.h"
#include "vesk/core/scriptdisplay.h"
#include "vesk/script/nametable.h"
#include "vesk/script/numbertools.h"
#include "vesk/script/operators.h"
#include "vesk/script/scriptobject.h"
#include "vesk/system/playermemory.h"
#include "vesk/text/scriptstring.h"

#include <cmath>
#include <cstring>

namespace Vesk {

namespace {

constexpr double kLog10Of2 = 0.301029995663981;
constexpr int32_t kExponentLimit = 1000;

struct PowersOfTen {
    double p[9];
};

// 10, 100, 10^4, 10^8 ... each the square of the one before, as the scaling uses them.
constexpr PowersOfTen MakePowers() {
    PowersOfTen t{};
    double v = 10.0;
    for (int i = 0; i < 9; ++i) {
        t.p[i] = v;
        if (i < 8)
            v = v * v;
    }
    return t;
}
constexpr PowersOfTen kPowers = MakePowers();

SmallObjectHeap* ConversionHeap(const CorePlayer* core) { return core != nullptr ? core->heap : nullptr; }

char* CopyText(CorePlayer* core, const char* text, size_t length) {
    auto* out = static_cast<char*>(PlayerMemory::Allocate(ConversionHeap(core), nullptr, length + 1));
    if (out != nullptr) {
        std::memcpy(out, text, length);
        out[length] = 0;
    }
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int32_t DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

} // namespace

double ScaleByPowerOfTen(int32_t n, double x) {
    if (n == 0)
        return x;
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    for (int i = 0; magnitude != 0; ++i, magnitude >>= 1) {
        if ((magnitude & 1) == 0)
            continue;
        const double p = i < 9 ? kPowers.p[i] : HUGE_VAL; // 10^512 overflows
        x = n > 0 ? x * p : x / p;
    }
    return x;
}

size_t IntegerToText(int32_t value, int32_t radix, char* out) {
    if (radix < 2 || radix > 36) {
        out[0] = 0;
        return 0;
    }
    char digits[40];
    char* p = digits + sizeof(digits);
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        const uint32_t d = magnitude % static_cast<uint32_t>(radix);
        *--p = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    const size_t n = static_cast<size_t>(digits + sizeof(digits) - p);
    std::memcpy(out, p, n);
    out[n] = 0;
    return n;
}

char* IntegerToString(CorePlayer* core, int32_t value, int32_t radix) {
    if (radix < 2 || radix > 36)
        return nullptr;
    char text[40];
    const size_t n = IntegerToText(value, radix, text);
    return CopyText(core, text, n);
}

size_t NumberToText(double x, char* out) {
    if (std::isnan(x)) {
        std::memcpy(out, "NaN", 4);
        return 3;
    }
    if (std::isinf(x)) {
        if (x < 0) {
            std::memcpy(out, "-Infinity", 10);
            return 9;
        }
        std::memcpy(out, "Infinity", 9);
        return 8;
    }
    if (x == 0) {
        std::memcpy(out, "0", 2);
        return 1;
    }
    if (x > -2147483648.0 && x <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(x)) == x)
        return IntegerToText(static_cast<int32_t>(x), 10, out);
    char buffer[48];
    size_t n = 0;
    if (x < 0) {
        buffer[n++] = '-';
        x = -x;
    }
    const size_t signEnd = n;
    int e = 0;
    std::frexp(x, &e);
    int32_t k = static_cast<int32_t>(std::round((e - 1) * kLog10Of2));
    double m = ScaleByPowerOfTen(-k, x);
    if (static_cast<int64_t>(m) == 0) {
        m = ScaleByPowerOfTen(1 - k, x);
        --k;
    }
    if (static_cast<int64_t>(m) > 9) {
        m = ScaleByPowerOfTen(-k - 1, x);
        ++k;
    }
    const bool spare = k < 15;
    const bool exponent = k < -5 || k >= 15;
    if (spare)
        buffer[n++] = '0';
    auto digit = [&]() {
        if (m == 0) {
            buffer[n++] = '0';
            return;
        }
        const int32_t d = static_cast<int32_t>(m);
        buffer[n++] = static_cast<char>('0' + d);
        m = (m - d) * 10;
    };
    if (!exponent && k < 0) {
        buffer[n++] = '0';
        buffer[n++] = '.';
        for (int32_t i = 0; i < -k - 1; ++i)
            buffer[n++] = '0';
        for (int32_t i = 0; i < 15; ++i)
            digit();
    } else if (!exponent) {
        for (int32_t i = 0; i <= k; ++i)
            digit();
        buffer[n++] = '.';
        if (k <= 13)
            for (int32_t i = 0; i < 14 - k; ++i)
                digit();
    } else {
        digit();
        buffer[n++] = '.';
        for (int32_t i = 0; i < 14; ++i)
            digit();
    }
    // Round on the next digit, carrying leftwards; without a spare zero a final carry is dropped.
    if (static_cast<int32_t>(m) > 4) {
        size_t i = n;
        while (i > signEnd) {
            --i;
            if (buffer[i] == '.')
                continue;
            if (buffer[i] == '9') {
                buffer[i] = '0';
                continue;
            }
            ++buffer[i];
            break;
        }
    }
    while (n > signEnd && buffer[n - 1] == '0')
        --n;
    if (n > signEnd && buffer[n - 1] == '.')
        --n;
    if (exponent) {
        bool allZero = true;
        bool oneAndZeros = n > signEnd && buffer[signEnd] == '1';
        for (size_t i = signEnd; i < n; ++i) {
            allZero &= buffer[i] == '0';
            if (i > signEnd)
                oneAndZeros &= buffer[i] == '0';
        }
        if (allZero) {
            buffer[signEnd] = '1';
            n = signEnd + 1;
            ++k;
        } else if (oneAndZeros) {
            k += static_cast<int32_t>(n - signEnd - 1);
            n = signEnd + 1;
        }
        buffer[n++] = 'e';
        if (k > 0)
            buffer[n++] = '+';
        n += IntegerToText(k, 10, buffer + n);
    }
    size_t start = 0;
    if (n >= signEnd + 2 && buffer[signEnd] == '0' && buffer[signEnd + 1] != '.') {
        // Drops the spare zero that took no carry.
        std::memmove(buffer + signEnd, buffer + signEnd + 1, n - signEnd - 1);
        --n;
    }
    std::memcpy(out, buffer + start, n);
    out[n] = 0;
    return n;
}

char* NumberToString(CorePlayer* core, double x) {
    char text[kNumberTextCapacity];
    const size_t n = NumberToText(x, text);
    return CopyText(core, text, n);
}

bool ParseInteger(const char* text, int32_t* out, int32_t radix, bool whole) {
    if (text == nullptr || radix < 2 || radix > 36)
        return false;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p == 0)
        return false;
    // Unsigned 32-bit accumulation: wraps like the stated arithmetic, never undefined.
    uint32_t value = 0;
    int32_t digits = 0;
    for (; DigitValue(*p) < radix; ++p, ++digits)
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(DigitValue(*p));
    if (whole ? *p != 0 : digits == 0)
        return false;
    if (whole && digits == 0)
        return false;
    *out = static_cast<int32_t>(negative ? 0u - value : value);
    return true;
}

bool ParseDecimal(const char* text, double* out, bool whole) {
    if (text == nullptr)
        return false;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* intStart = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    const char* intEnd = p;
    const char* fracStart = p;
    const char* fracEnd = p;
    if (*p == '.') {
        fracStart = ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        fracEnd = p;
    }
    if (intEnd == intStart && fracEnd == fracStart)
        return false;
    int32_t exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool expNegative = false;
        if (*q == '+' || *q == '-') {
            expNegative = *q == '-';
            ++q;
        }
        if (*q >= '0' && *q <= '9') {
            // Saturated, so a long exponent cannot overflow.
            while (*q >= '0' && *q <= '9') {
                if (exponent < kExponentLimit)
                    exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exponent > kExponentLimit)
                exponent = kExponentLimit;
            if (expNegative)
                exponent = -exponent;
            p = q;
        }
    }
    if (whole && *p != 0)
        return false;
    double value = 0;
    const int64_t intDigits = intEnd - intStart;
    for (const char* d = intStart; d < intEnd; ++d)
        if (*d != '0') {
            int64_t position = intDigits - 1 - (d - intStart) + exponent;
            if (position > 2 * kExponentLimit)
                position = 2 * kExponentLimit;
            value += ScaleByPowerOfTen(static_cast<int32_t>(position), *d - '0');
        }
    for (const char* d = fracStart; d < fracEnd; ++d)
        if (*d != '0') {
            int64_t position = -(d - fracStart) - 1 + exponent;
            if (position < -2 * kExponentLimit)
                position = -2 * kExponentLimit;
            value += ScaleByPowerOfTen(static_cast<int32_t>(position), *d - '0');
        }
    *out = negative ? -value : value;
    return true;
}

bool Swf7Rules(const CorePlayer* core) { return core == nullptr || core->scriptVersion >= 7; }

double TextToNumber(const char* text) {
    if (text == nullptr)
        return NumberTools::NotANumber();
    int32_t integer = 0;
    if (NumberTools::IsHexText(text))
        return ParseInteger(text + 2, &integer, 16, true) ? integer : NumberTools::NotANumber();
    if (NumberTools::IsOctalText(text))
        return ParseInteger(text, &integer, 8, true) ? integer : NumberTools::NotANumber();
    double value = 0;
    return ParseDecimal(text, &value, true) ? value : NumberTools::NotANumber();
}

char* ToStringValue(CorePlayer* core, const ScriptValue& value) {
    const ScriptValue& v = value.Resolved();
    char text[kNumberTextCapacity];
    switch (v.Kind()) {
    case ScriptValue::kInteger:
        return CopyText(core, text, IntegerToText(v.IntegerValue(), 10, text));
    case ScriptValue::kNumber:
        return CopyText(core, text, NumberToText(v.NumberValue(), text));
    case ScriptValue::kUndefined:
        return Swf7Rules(core) ? CopyText(core, "undefined", 9) : CopyText(core, "", 0);
    case ScriptValue::kNull:
        return CopyText(core, "null", 4);
    case ScriptValue::kBoolean:
        return v.BooleanValue() ? CopyText(core, "true", 4) : CopyText(core, "false", 5);
    case ScriptValue::kString: {
        StringRep* rep = v.StringValue();
        const char* t = rep != nullptr ? rep->Text() : "";
        return t != nullptr ? CopyText(core, t, std::strlen(t)) : nullptr;
    }
    case ScriptValue::kClip: {
        ClipReference* clip = v.ClipValue();
        const char* path = clip != nullptr && clip->path != nullptr ? clip->path : "";
        return CopyText(core, path, std::strlen(path));
    }
    case ScriptValue::kObject: {
        ScriptObject* object = v.ObjectValue();
        if (object->kind == ScriptObject::kKindString && object->extension->value.Kind() == ScriptValue::kString)
            return ToStringValue(core, object->extension->value);
        if (core != nullptr) {
            ScriptValue result{};
            core->CallMethod(object, core->names.toString, 0, nullptr, &result);
            if (result.Kind() == ScriptValue::kString) {
                char* s = ToStringValue(core, result);
                result.Release();
                return s;
            }
            result.Release();
        }
        return object->IsFunction() ? CopyText(core, "[type Function]", 15) : CopyText(core, "[type Object]", 13);
    }
    default:
        return CopyText(core, "", 0);
    }
}

double ToNumberValue(CorePlayer* core, const ScriptValue& value, bool strict) {
    const ScriptValue& v = value.Resolved();
    switch (v.Kind()) {
    case ScriptValue::kInteger:
        return v.IntegerValue();
    case ScriptValue::kNumber:
        return v.NumberValue();
    case ScriptValue::kBoolean:
        return v.BooleanValue() ? 1.0 : 0.0;
    case ScriptValue::kUndefined:
    case ScriptValue::kNull:
        return strict || Swf7Rules(core) ? NumberTools::NotANumber() : 0.0;
    case ScriptValue::kString: {
        StringRep* rep = v.StringValue();
        return TextToNumber(rep != nullptr ? rep->Text() : "");
    }
    case ScriptValue::kObject: {
        if (core == nullptr)
            return NumberTools::NotANumber();
        ScriptValue primitive{};
        double result = NumberTools::NotANumber();
        if (core->ToPrimitive(v, &primitive, CorePlayer::kHintNumber))
            result = ToNumberValue(core, primitive, strict);
        primitive.Release();
        return result;
    }
    default:
        return NumberTools::NotANumber();
    }
}

int32_t ToBooleanValue(CorePlayer* core, const ScriptValue& value) {
    const ScriptValue& v = value.Resolved();
    switch (v.Kind()) {
    case ScriptValue::kInteger:
        return v.IntegerValue() != 0;
    case ScriptValue::kNumber: {
        const double d = v.NumberValue();
        return !std::isnan(d) && d != 0;
    }
    case ScriptValue::kClip:
    case ScriptValue::kObject:
        return 1;
    case ScriptValue::kString: {
        StringRep* rep = v.StringValue();
        const char* t = rep != nullptr ? rep->Text() : "";
        if (Swf7Rules(core))
            return t != nullptr && t[0] != 0;
        const double d = TextToNumber(t);
        return !std::isnan(d) && d != 0;
    }
    case ScriptValue::kBoolean:
        return v.BooleanValue();
    default:
        return 0;
    }
}

int32_t DoubleToInt32(double d) {
    if (std::isnan(d) || std::isinf(d))
        return 0;
    d = std::trunc(d);
    if (std::fabs(d) > 4294967295.0)
        d = std::fmod(d, 4294967296.0);
    if (d < 0)
        d += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(d)));
}

int32_t ToInt32Value(CorePlayer* core, const ScriptValue& value) {
    const ScriptValue& v = value.Resolved();
    if (v.Tag() == ScriptValue::kTagInteger)
        return v.IntegerValue();
    return DoubleToInt32(ToNumberValue(core, v, false));
}

NameEntry* ValueToPropertyName(CorePlayer* core, const ScriptValue& value) {
    const ScriptValue& v = value.Resolved();
    if (v.Tag() == ScriptValue::kTagInteger)
        return InternIndex(v.IntegerValue(), core);
    if (v.Tag() == ScriptValue::kTagNumber) {
        const double d = v.NumberValue();
        if (d >= -2147483648.0 && d <= 2147483647.0 && std::trunc(d) == d)
            return InternIndex(static_cast<int32_t>(d), core);
    }
    if (v.Tag() == ScriptValue::kTagString) {
        StringRep* rep = v.StringValue();
        NameEntry* atom = rep != nullptr ? rep->Atom() : InternName("", core);
        if (atom != nullptr && rep != nullptr)
            atom->AddRef();
        return atom;
    }
    char* text = ToStringValue(core, v);
    NameEntry* name = InternName(text, core);
    PlayerMemory::Free(text);
    return name;
}

const char* TypeOfValue(const ScriptValue& value) {
    const ScriptValue& v = value.Resolved();
    switch (v.Kind()) {
    case ScriptValue::kInteger:
    case ScriptValue::kNumber:
        return "number";
    case ScriptValue::kString:
        return "string";
    case ScriptValue::kClip: {
        ClipReference* clip = v.ClipValue();
        ScriptObject* object = clip != nullptr ? clip->Resolve() : nullptr;
        if (object != nullptr && object->display != nullptr) {
            const int32_t k = object->display->CharacterKind();
            if (k == ScriptDisplay::kButton || k == ScriptDisplay::kEditText)
                return "object";
        }
        return "movieclip";
    }
    case ScriptValue::kObject:
        return v.ObjectValue()->IsFunction() ? "function" : "object";
    case ScriptValue::kUndefined:
        return "undefined";
    case ScriptValue::kNull:
        return "null";
    case ScriptValue::kBoolean:
        return "boolean";
    default:
        return "undefined";
    }
}

namespace {

bool SameClip(const ScriptValue& a, const ScriptValue& b) {
    ClipReference* x = a.ClipValue();
    ClipReference* y = b.ClipValue();
    if (x == y)
        return true;
    if (x == nullptr || y == nullptr)
        return false;
    ScriptObject* ox = x->Resolve();
    if (ox != nullptr && ox == y->Resolve())
        return true;
    return x->path != nullptr && y->path != nullptr && std::strcmp(x->path, y->path) == 0;
}

bool SameStrings(const ScriptValue& a, const ScriptValue& b) {
    StringRep* x = a.StringValue();
    StringRep* y = b.StringValue();
    const char* tx = x != nullptr ? x->Text() : "";
    const char* ty = y != nullptr ? y->Text() : "";
    return tx != nullptr && ty != nullptr && std::strcmp(tx, ty) == 0;
}

} // namespace

int32_t EqualsValues(CorePlayer* core, const ScriptValue& av, int32_t kindA, const ScriptValue& bv, int32_t kindB) {
    const ScriptValue& a = av.Resolved();
    const ScriptValue& b = bv.Resolved();
    if (kindA == kindB) {
        switch (kindA) {
        case ScriptValue::kInteger:
            return a.word == b.word;
        case ScriptValue::kNumber:
            return a.NumberValue() == b.NumberValue();
        case ScriptValue::kUndefined:
        case ScriptValue::kNull:
            return 1;
        case ScriptValue::kClip:
            return SameClip(a, b);
        case ScriptValue::kString:
            return SameStrings(a, b);
        case ScriptValue::kObject:
            return a.ObjectValue() == b.ObjectValue();
        case ScriptValue::kBoolean:
            return a.word == b.word;
        default:
            return 0;
        }
    }
    const bool aNothing = kindA == ScriptValue::kUndefined || kindA == ScriptValue::kNull;
    const bool bNothing = kindB == ScriptValue::kUndefined || kindB == ScriptValue::kNull;
    if (aNothing || bNothing)
        return aNothing && bNothing;
    const bool aNumeric = kindA == ScriptValue::kInteger || kindA == ScriptValue::kNumber;
    const bool bNumeric = kindB == ScriptValue::kInteger || kindB == ScriptValue::kNumber;
    if (aNumeric && bNumeric)
        return a.NumberValue() == b.NumberValue();
    if ((aNumeric && kindB == ScriptValue::kString) || (bNumeric && kindA == ScriptValue::kString))
        return NumberTools::SameNumber(ToNumberValue(core, a), ToNumberValue(core, b));
    if (kindA == ScriptValue::kBoolean) {
        const ScriptValue x = ScriptValue::Inline(a.BooleanValue() ? 1 : 0);
        return EqualsValues(core, x, ScriptValue::kInteger, b, kindB);
    }
    if (kindB == ScriptValue::kBoolean) {
        const ScriptValue y = ScriptValue::Inline(b.BooleanValue() ? 1 : 0);
        return EqualsValues(core, a, kindA, y, ScriptValue::kInteger);
    }
    if ((kindA == ScriptValue::kObject || kindB == ScriptValue::kObject) && core != nullptr) {
        ScriptValue pa{};
        ScriptValue pb{};
        int32_t result = 0;
        if (core->ToPrimitive(a, &pa, CorePlayer::kHintNumber) && core->ToPrimitive(b, &pb, CorePlayer::kHintNumber) &&
            pa.Kind() != ScriptValue::kObject && pb.Kind() != ScriptValue::kObject)
            result = EqualsValues(core, pa, pa.Kind(), pb, pb.Kind());
        pa.Release();
        pb.Release();
        return result;
    }
    return 0;
}

int32_t LessThanValues(CorePlayer* core, const ScriptValue& av, const ScriptValue& bv) {
    const ScriptValue& a = av.Resolved();
    const ScriptValue& b = bv.Resolved();
    if (a.IsNumeric() && b.IsNumeric()) {
        const double x = a.NumberValue();
        const double y = b.NumberValue();
        if (std::isnan(x) || std::isnan(y))
            return -1;
        return x < y;
    }
    ScriptValue pa{};
    ScriptValue pb{};
    pa.Assign(core, a);
    pb.Assign(core, b);
    int32_t result = 0;
    bool objectResult = false;
    for (ScriptValue* p : {&pa, &pb}) {
        if (p->Kind() != ScriptValue::kObject || core == nullptr)
            continue;
        ScriptValue r{};
        core->CallMethod(p->ObjectValue(), core->names.valueOf, 0, nullptr, &r);
        p->MoveFrom(r);
        objectResult |= p->Kind() == ScriptValue::kObject;
    }
    if (objectResult) {
        result = 0;
    } else if (pa.Kind() == ScriptValue::kString && pb.Kind() == ScriptValue::kString) {
        StringRep* x = pa.StringValue();
        StringRep* y = pb.StringValue();
        result = Operators::CompareByCodes(x != nullptr ? x->Text() : "", y != nullptr ? y->Text() : "") < 0;
    } else {
        const double x = ToNumberValue(core, pa);
        const double y = ToNumberValue(core, pb);
        result = std::isnan(x) || std::isnan(y) ? -1 : x < y;
    }
    pa.Release();
    pb.Release();
    return result;
}

bool IsLeadByte(uint8_t byte, int32_t codePage) {
    switch (codePage) {
    case 10:
    case 11:
    case 13:
        return byte >= 0x81 && byte <= 0xFE;
    case 12:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    default:
        return false;
    }
}

namespace {
// Bytes of the character at p (never past the terminator).
int32_t CharacterBytes(const char* p, int32_t version, int32_t codePage, bool multiByte) {
    const auto lead = static_cast<uint8_t>(*p);
    if (version >= 6) {
        int32_t n = Utf8SequenceLength(lead);
        int32_t i = 1;
        while (i < n && p[i] != 0)
            ++i;
        return i;
    }
    if (multiByte && IsLeadByte(lead, codePage) && p[1] != 0)
        return 2;
    return 1;
}
} // namespace

int32_t StringLength(const char* text, int32_t version, int32_t codePage, bool multiByte) {
    if (text == nullptr)
        return 0;
    int32_t n = 0;
    for (const char* p = text; *p != 0; p += CharacterBytes(p, version, codePage, multiByte))
        ++n;
    return n;
}

int32_t AdvanceCharacters(const char* text, int32_t n, int32_t version, int32_t codePage, bool multiByte) {
    if (text == nullptr)
        return 0;
    const char* p = text;
    for (int32_t i = 0; i < n && *p != 0; ++i)
        p += CharacterBytes(p, version, codePage, multiByte);
    return static_cast<int32_t>(p - text);
}

int32_t CompareStrings(const char* a, const char* b, int32_t version, int32_t codePage) {
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    if (version >= 6)
        return Operators::CompareByCodes(a, b);
    const bool doubleByte = IsLeadByte(0x81, codePage);
    const auto* p = reinterpret_cast<const uint8_t*>(a);
    const auto* q = reinterpret_cast<const uint8_t*>(b);
    for (;;) {
        int32_t x = *p++;
        int32_t y = *q++;
        if (doubleByte && IsLeadByte(static_cast<uint8_t>(x), codePage) && *p != 0)
            x = x * 256 + *p++;
        if (doubleByte && IsLeadByte(static_cast<uint8_t>(y), codePage) && *q != 0)
            y = y * 256 + *q++;
        if (x != y || x == 0)
            return x - y;
    }
}

char* Substring(CorePlayer* core, const char* text, int32_t start, int32_t count, int32_t version, int32_t codePage,
                bool multiByte) {
    if (text == nullptr)
        text = "";
    const int32_t length = StringLength(text, version, codePage, multiByte);
    if (start < 0 || start > length)
        start = start < 0 ? 0 : length;
    if (count < 0 || count > length - start)
        count = length - start;
    const int32_t from = AdvanceCharacters(text, start, version, codePage, multiByte);
    const int32_t bytes = AdvanceCharacters(text + from, count, version, codePage, multiByte);
    return CopyText(core, text + from, static_cast<size_t>(bytes));
}

namespace StringHelpers {
uint32_t Length(const char* text) { return text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0; }

int32_t Compare(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    return std::strcmp(a, b);
}

int32_t CompareN(const char* a, const char* b, size_t n) {
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    return std::strncmp(a, b, n);
}

char* Duplicate(CorePlayer* core, const char* text) {
    return text != nullptr ? CopyText(core, text, std::strlen(text)) : nullptr;
}
} // namespace StringHelpers

} // namespace Vesk
