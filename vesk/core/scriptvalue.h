#pragma once
// The script value word: a 64-bit word whose low three bits are the tag. Tag 0 holds
// an integer 0..0x0FFFFFFF shifted left by 3; tag 1 points at a double cell; tag 2
// is a constant (2 undefined, 10 null, 18 false, 50 true); tag 3 a clip reference;
// tag 4 a script string (null: the empty string); tag 6 an object; tag 7 a bound
// slot whose inner value every reader sees through. Tag 5 is never made. Numbers
// are canonical: an integral double in the inline range is always stored inline.
// Values are plain words: the operations below take and drop references.

#include <cstdint>

namespace Vesk {

class CorePlayer;
class ScriptObject;
struct ClipReference;
struct StringRep;

struct ScriptValue {
    static constexpr uint64_t kUndefinedWord = 2;
    static constexpr uint64_t kNullWord = 10;
    static constexpr uint64_t kFalseWord = 18;
    static constexpr uint64_t kTrueWord = 50;
    static constexpr int32_t kMaxInline = 0x0FFFFFFF;

    enum Tag : uint32_t { kTagInteger = 0, kTagNumber = 1, kTagSpecial = 2, kTagClip = 3, kTagString = 4,
                          kTagObject = 6, kTagBound = 7 };
    // Kind numbers: the tag, except the constants (their low five bits) and bound slots.
    enum Kind : int32_t { kInteger = 0, kNumber = 1, kUndefined = 2, kClip = 3, kString = 4, kObject = 6,
                          kNull = 10, kBoolean = 18 };

    uint64_t word = kUndefinedWord;

    // ---- reading (every reader sees through a bound slot) ----
    const ScriptValue& Resolved() const;
    ScriptValue& Resolved();
    uint32_t Tag() const { return static_cast<uint32_t>(word & 7); }
    int32_t Kind() const;
    bool IsBound() const { return Tag() == kTagBound; }
    bool IsNumeric() const { uint32_t t = Resolved().Tag(); return t <= kTagNumber; }
    bool IsUndefined() const { return Resolved().word == kUndefinedWord; }
    bool IsNullOrUndefined() const { uint64_t w = Resolved().word; return w == kUndefinedWord || w == kNullWord; }
    int32_t IntegerValue() const { return static_cast<int32_t>(Resolved().word >> 3); }
    // The number of an integer or number value; 0 for others.
    double NumberValue() const;
    bool BooleanValue() const { return Resolved().word == kTrueWord; }
    ScriptObject* ObjectValue() const;
    StringRep* StringValue() const;
    ClipReference* ClipValue() const;
    void* Pointer() const { return reinterpret_cast<void*>(word & ~uint64_t(7)); }

    // ---- constant words ----
    static ScriptValue Undefined() { return ScriptValue{kUndefinedWord}; }
    static ScriptValue Null() { return ScriptValue{kNullWord}; }
    static ScriptValue Boolean(bool b) { return ScriptValue{b ? kTrueWord : kFalseWord}; }
    // An inline integer; value must lie in 0..kMaxInline.
    static ScriptValue Inline(int32_t value) { return ScriptValue{static_cast<uint64_t>(value) << 3}; }
    static bool FitsInline(double d) {
        if (!(d >= 0.0 && d <= static_cast<double>(kMaxInline)))
            return false;
        return static_cast<double>(static_cast<int32_t>(d)) == d;
    }

    // ---- storing: each releases what the slot held first; writing into a bound
    // slot writes the inner value and keeps the binding ----
    void Release();
    // Canonical store; false (slot undefined) when the double cell cannot be made.
    bool SetNumber(CorePlayer* core, double value);
    bool SetInteger(CorePlayer* core, int32_t value);
    void SetUndefined() { Release(); }
    void SetNull();
    void SetBoolean(bool value);
    // Takes one reference of the object (none: undefined).
    void SetObject(ScriptObject* object);
    // Takes one reference of the string rep (none: the empty string).
    void SetString(StringRep* rep);
    // Adopts a reference the caller already holds.
    void AdoptString(StringRep* rep);
    // A string of 8-bit text (UTF-8 from SWF 6, code-page bytes before); false without memory.
    bool SetText(CorePlayer* core, const char* text, int32_t swfVersion = 8);
    void SetClip(ClipReference* clip);
    // A copy: references taken, a number cell duplicated; false when that fails.
    bool Assign(CorePlayer* core, const ScriptValue& source);
    // Moves the word (the inner value of a bound source) and leaves the source undefined.
    void MoveFrom(ScriptValue& source);

    // ---- bound slots ----
    // Turns the slot into a bound slot carrying a copy of binding text (none: no path
    // yet), or, with binding none on a bound slot, back into a plain one.
    bool Bind(CorePlayer* core, const char* binding);
    const char* Binding() const;

    friend bool operator==(const ScriptValue& a, const ScriptValue& b) { return a.word == b.word; }
};

using AsValue = ScriptValue;

// A counted reference to a display object's script object, found again by target
// path once the object has died.
struct ClipReference {
    CorePlayer* owner;
    int32_t refCount;
    ScriptObject* object; // cleared when the display object dies
    char* path;           // absolute target path in dot form

    static ClipReference* Create(CorePlayer* owner, ScriptObject* object, const char* path);
    void AddRef() { ++refCount; }
    void Release();
    // The live object, else the object found again by path (the player's resolver).
    ScriptObject* Resolve() const;
};

} // namespace Vesk
