#include "vesk/script/operators.h"

#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/script/numbertools.h"
#include "vesk/system/playermemory.h"
#include "vesk/system/vesksystem.h"
#include "vesk/text/scriptstring.h"

#include <cmath>
#include <cstring>

namespace Vesk {

namespace Operators {

namespace {

enum class Arith { kAdd, kSubtract, kMultiply, kDivide, kModulo };

double Apply(Arith op, double a, double b) {
    switch (op) {
    case Arith::kAdd:
        return a + b;
    case Arith::kSubtract:
        return a - b;
    case Arith::kMultiply:
        return a * b;
    case Arith::kDivide:
        return NumberTools::SafeDivide(a, b);
    case Arith::kModulo:
        return NumberTools::SafeModulo(a, b);
    }
    return 0;
}

// Both top slots numeric: the result goes into the lower slot and the top slot is
// dropped. False when the fast path does not apply.
bool FastArithmetic(CorePlayer* core, Arith op) {
    ValueStack& stack = core->valueStack;
    const int32_t kinds = stack.TopTwoNumericKinds();
    if (kinds < 0)
        return false;
    ScriptValue& a = stack.At(1);
    ScriptValue& b = stack.At(0);
    if (op == Arith::kDivide && b.NumberValue() == 0)
        return false;
    double result = 0;
    if (kinds == 0) {
        const int64_t x = a.IntegerValue();
        const int64_t y = b.IntegerValue();
        switch (op) {
        case Arith::kAdd:
            result = static_cast<double>(x + y);
            break;
        case Arith::kSubtract:
            result = static_cast<double>(x - y);
            break;
        case Arith::kMultiply:
            result = x < 32768 && y < 32768 ? static_cast<double>(x * y) : static_cast<double>(x) * static_cast<double>(y);
            break;
        case Arith::kDivide:
            result = static_cast<double>(x) / static_cast<double>(y);
            break;
        case Arith::kModulo:
            result = y == 0 ? NumberTools::NotANumber() : static_cast<double>(x % y);
            break;
        }
    } else {
        result = Apply(op, a.NumberValue(), b.NumberValue());
    }
    a.SetNumber(core, result);
    stack.Drop();
    return true;
}

bool PushBoolean(CorePlayer* core, bool value) { return core->valueStack.PushWord(ScriptValue::Boolean(value)) != 0; }

bool PushText(CorePlayer* core, const char* text) {
    ScriptValue v{};
    if (!v.SetText(core, text, 8))
        return false;
    return core->valueStack.PushWord(v) != 0;
}

// Pops b then a.
void PopTwo(CorePlayer* core, ScriptValue* a, ScriptValue* b) {
    core->valueStack.Pop(b);
    core->valueStack.Pop(a);
}

bool GenericArithmetic(CorePlayer* core, Arith op) {
    if (FastArithmetic(core, op))
        return true;
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const double x = ToNumberValue(core, a);
    const double y = ToNumberValue(core, b);
    a.Release();
    b.Release();
    return core->valueStack.PushNumber(Apply(op, x, y)) != 0;
}

bool Step(CorePlayer* core, int32_t delta) {
    ValueStack& stack = core->valueStack;
    if (stack.Count() != 0 && stack.Top().Resolved().Tag() == ScriptValue::kTagInteger) {
        ScriptValue& top = stack.Top();
        top.SetNumber(core, static_cast<double>(static_cast<int64_t>(top.IntegerValue()) + delta));
        return true;
    }
    ScriptValue v{};
    stack.Pop(&v);
    const double x = ToNumberValue(core, v);
    v.Release();
    return stack.PushNumber(x + delta) != 0;
}

int32_t PopInt32(CorePlayer* core) {
    ScriptValue v{};
    core->valueStack.Pop(&v);
    const int32_t r = DoubleToInt32(ToNumberValue(core, v));
    v.Release();
    return r;
}

// ToString of a popped value (never none: "" without memory).
char* PopText(CorePlayer* core) {
    ScriptValue v{};
    core->valueStack.Pop(&v);
    char* text = ToStringValue(core, v);
    v.Release();
    return text;
}

double PopNumber(CorePlayer* core) {
    ScriptValue v{};
    core->valueStack.Pop(&v);
    const double d = ToNumberValue(core, v);
    v.Release();
    return d;
}

bool Shift(CorePlayer* core, int which) {
    const int32_t count = PopInt32(core) & 31;
    const int32_t value = PopInt32(core);
    double result = 0;
    if (which == 0)
        result = static_cast<int32_t>(static_cast<uint32_t>(value) << count);
    else if (which == 1)
        result = value >> count;
    else
        result = static_cast<uint32_t>(value) >> count;
    return core->valueStack.PushNumber(result) != 0;
}

bool StringCompare(CorePlayer* core, int which) {
    char* b = PopText(core);
    char* a = PopText(core);
    const int32_t c = CompareByCodes(a != nullptr ? a : "", b != nullptr ? b : "");
    PlayerMemory::Free(a);
    PlayerMemory::Free(b);
    return PushBoolean(core, which == 0 ? c == 0 : which < 0 ? c < 0 : c > 0);
}

} // namespace

int32_t Utf8CharacterCount(const char* text) { return Vesk::StringLength(text, 8, 0, false); }

int32_t Utf8Offset(const char* text, int32_t position) { return AdvanceCharacters(text, position, 8, 0, false); }

uint32_t FirstCharacterCode(const char* text) {
    if (text == nullptr || text[0] == 0)
        return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    const uint32_t c = Utf8DecodeOne(p);
    return c > 0xFFFF ? 0xD800 + ((c - 0x10000) >> 10) : c;
}

int32_t CompareByCodes(const char* a, const char* b) {
    const auto* p = reinterpret_cast<const uint8_t*>(a);
    const auto* q = reinterpret_cast<const uint8_t*>(b);
    uint32_t pendingP = 0;
    uint32_t pendingQ = 0;
    for (;;) {
        // Next UTF-16 unit of each side (0 at the end).
        uint32_t x = pendingP;
        if (x != 0) {
            pendingP = 0;
        } else if (*p != 0) {
            x = Utf8DecodeOne(p);
            if (x > 0xFFFF) {
                pendingP = 0xDC00 + ((x - 0x10000) & 0x3FF);
                x = 0xD800 + ((x - 0x10000) >> 10);
            }
        }
        uint32_t y = pendingQ;
        if (y != 0) {
            pendingQ = 0;
        } else if (*q != 0) {
            y = Utf8DecodeOne(q);
            if (y > 0xFFFF) {
                pendingQ = 0xDC00 + ((y - 0x10000) & 0x3FF);
                y = 0xD800 + ((y - 0x10000) >> 10);
            }
        }
        if (x != y || x == 0)
            return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    }
}

bool Add(CorePlayer* core) { return GenericArithmetic(core, Arith::kAdd); }
bool Subtract(CorePlayer* core) { return GenericArithmetic(core, Arith::kSubtract); }
bool Multiply(CorePlayer* core) { return GenericArithmetic(core, Arith::kMultiply); }
bool Divide(CorePlayer* core) { return GenericArithmetic(core, Arith::kDivide); }
bool Modulo(CorePlayer* core) { return GenericArithmetic(core, Arith::kModulo); }
bool Increment(CorePlayer* core) { return Step(core, 1); }
bool Decrement(CorePlayer* core) { return Step(core, -1); }

bool Equals(CorePlayer* core) {
    const double y = PopNumber(core);
    const double x = PopNumber(core);
    return PushBoolean(core, x == y);
}

bool Less(CorePlayer* core) {
    const double y = PopNumber(core);
    const double x = PopNumber(core);
    return PushBoolean(core, x < y);
}

bool And(CorePlayer* core) {
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const bool y = ToBooleanValue(core, b) != 0;
    const bool x = ToBooleanValue(core, a) != 0;
    a.Release();
    b.Release();
    return PushBoolean(core, x && y);
}

bool Or(CorePlayer* core) {
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const bool y = ToBooleanValue(core, b) != 0;
    const bool x = ToBooleanValue(core, a) != 0;
    a.Release();
    b.Release();
    return PushBoolean(core, x || y);
}

bool Not(CorePlayer* core) {
    ScriptValue v{};
    core->valueStack.Pop(&v);
    const bool x = ToBooleanValue(core, v) != 0;
    v.Release();
    return PushBoolean(core, !x);
}

bool Add2(CorePlayer* core) {
    if (FastArithmetic(core, Arith::kAdd))
        return true;
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    for (ScriptValue* p : {&a, &b})
        if (p->Kind() == ScriptValue::kObject) {
            ScriptValue primitive{};
            if (core->ToPrimitive(*p, &primitive, CorePlayer::kHintDefault))
                p->MoveFrom(primitive);
            primitive.Release();
        }
    bool ok = false;
    if (a.Kind() == ScriptValue::kString || b.Kind() == ScriptValue::kString) {
        char* x = ToStringValue(core, a);
        char* y = ToStringValue(core, b);
        const size_t nx = x != nullptr ? std::strlen(x) : 0;
        const size_t ny = y != nullptr ? std::strlen(y) : 0;
        auto* joined = static_cast<char*>(PlayerMemory::Allocate(core->heap, nullptr, nx + ny + 1));
        if (joined != nullptr) {
            if (nx != 0)
                std::memcpy(joined, x, nx);
            if (ny != 0)
                std::memcpy(joined + nx, y, ny);
            joined[nx + ny] = 0;
            ok = PushText(core, joined);
            PlayerMemory::Free(joined);
        }
        PlayerMemory::Free(x);
        PlayerMemory::Free(y);
    } else {
        ok = core->valueStack.PushNumber(ToNumberValue(core, a) + ToNumberValue(core, b)) != 0;
    }
    a.Release();
    b.Release();
    return ok;
}

bool Less2(CorePlayer* core) {
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const int32_t r = LessThanValues(core, a, b);
    a.Release();
    b.Release();
    return r < 0 ? core->valueStack.PushWord(ScriptValue{}) != 0 : PushBoolean(core, r != 0);
}

bool Greater(CorePlayer* core) {
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const int32_t r = LessThanValues(core, b, a);
    a.Release();
    b.Release();
    return r < 0 ? core->valueStack.PushWord(ScriptValue{}) != 0 : PushBoolean(core, r != 0);
}

bool Equals2(CorePlayer* core) {
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const int32_t r = EqualsValues(core, a, a.Kind(), b, b.Kind());
    a.Release();
    b.Release();
    return PushBoolean(core, r != 0);
}

bool StrictEquals(CorePlayer* core) {
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const bool r = a.Kind() == b.Kind() && EqualsValues(core, a, a.Kind(), b, b.Kind()) != 0;
    a.Release();
    b.Release();
    return PushBoolean(core, r);
}

bool InstanceOf(CorePlayer* core) {
    ScriptValue a{};
    ScriptValue b{};
    PopTwo(core, &a, &b);
    const int32_t r = core->InstanceOf(a, b);
    a.Release();
    b.Release();
    return PushBoolean(core, r != 0);
}

bool ToNumber(CorePlayer* core) {
    if (core->valueStack.TopNumericKind() >= 0)
        return true;
    return core->valueStack.PushNumber(PopNumber(core)) != 0;
}

bool ToString(CorePlayer* core) {
    char* text = PopText(core);
    const bool ok = PushText(core, text != nullptr ? text : "");
    PlayerMemory::Free(text);
    return ok;
}

bool ToInteger(CorePlayer* core) {
    ValueStack& stack = core->valueStack;
    if (stack.Count() != 0 && stack.Top().Resolved().Tag() == ScriptValue::kTagInteger)
        return true;
    return stack.PushNumber(DoubleToInt32(PopNumber(core))) != 0;
}

bool TypeOf(CorePlayer* core) {
    ScriptValue v{};
    core->valueStack.Pop(&v);
    const char* name = TypeOfValue(v);
    v.Release();
    return PushText(core, name);
}

bool BitAnd(CorePlayer* core) {
    const int32_t b = PopInt32(core);
    const int32_t a = PopInt32(core);
    return core->valueStack.PushNumber(a & b) != 0;
}

bool BitOr(CorePlayer* core) {
    const int32_t b = PopInt32(core);
    const int32_t a = PopInt32(core);
    return core->valueStack.PushNumber(a | b) != 0;
}

bool BitXor(CorePlayer* core) {
    const int32_t b = PopInt32(core);
    const int32_t a = PopInt32(core);
    return core->valueStack.PushNumber(a ^ b) != 0;
}

bool BitLShift(CorePlayer* core) { return Shift(core, 0); }
bool BitRShift(CorePlayer* core) { return Shift(core, 1); }
bool BitURShift(CorePlayer* core) { return Shift(core, 2); }

bool StringEquals(CorePlayer* core) { return StringCompare(core, 0); }
bool StringLess(CorePlayer* core) { return StringCompare(core, -1); }
bool StringGreater(CorePlayer* core) { return StringCompare(core, 1); }

bool StringAdd(CorePlayer* core) {
    char* b = PopText(core);
    char* a = PopText(core);
    const size_t na = a != nullptr ? std::strlen(a) : 0;
    const size_t nb = b != nullptr ? std::strlen(b) : 0;
    bool ok = false;
    auto* joined = static_cast<char*>(PlayerMemory::Allocate(core->heap, nullptr, na + nb + 1));
    if (joined != nullptr) {
        if (na != 0)
            std::memcpy(joined, a, na);
        if (nb != 0)
            std::memcpy(joined + na, b, nb);
        joined[na + nb] = 0;
        ok = PushText(core, joined);
        PlayerMemory::Free(joined);
    }
    PlayerMemory::Free(a);
    PlayerMemory::Free(b);
    return ok;
}

bool StringLength(CorePlayer* core) {
    char* text = PopText(core);
    const int32_t n = Utf8CharacterCount(text);
    PlayerMemory::Free(text);
    return core->valueStack.PushNumber(n) != 0;
}

bool StringExtract(CorePlayer* core) {
    // NaN and huge operands saturate before they become integers.
    const int32_t count = NumberTools::SaturateToInt32(NumberTools::TruncateNumber(PopNumber(core)));
    const int32_t index = NumberTools::SaturateToInt32(NumberTools::TruncateNumber(PopNumber(core)));
    char* text = PopText(core);
    const int32_t start = index == INT32_MIN ? -1 : index - 1;
    char* part = Substring(core, text, start, count, 8, 0, false);
    PlayerMemory::Free(text);
    const bool ok = PushText(core, part != nullptr ? part : "");
    PlayerMemory::Free(part);
    return ok;
}

bool CharToAscii(CorePlayer* core) {
    char* text = PopText(core);
    const uint32_t code = FirstCharacterCode(text);
    PlayerMemory::Free(text);
    return core->valueStack.PushNumber(code) != 0;
}

bool AsciiToChar(CorePlayer* core) {
    const uint32_t code =
        static_cast<uint32_t>(NumberTools::SaturateToInt32(NumberTools::TruncateNumber(PopNumber(core)))) & 0xFFFF;
    char text[4] = {0, 0, 0, 0};
    if (code < 0x80) {
        text[0] = static_cast<char>(code);
    } else if (code < 0x800) {
        text[0] = static_cast<char>(0xC0 | (code >> 6));
        text[1] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text[0] = static_cast<char>(0xE0 | (code >> 12));
        text[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (code & 0x3F));
    }
    return PushText(core, text);
}

bool RandomNumber(CorePlayer* core) {
    const int32_t n = NumberTools::SaturateToInt32(NumberTools::TruncateNumber(PopNumber(core)));
    return core->valueStack.PushNumber(core->random.Below(n)) != 0;
}

bool GetTime(CorePlayer* core) {
    const uint32_t now = VeskSystem::GetMilliseconds31();
    return core->valueStack.PushNumber(VeskSystem::ElapsedMilliseconds31(core->startTime, now)) != 0;
}

} // namespace Operators

} // namespace Vesk
