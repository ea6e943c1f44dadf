#include "vesk/core/scriptvalue.h"

#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/script/scriptobject.h"
#include "vesk/system/playermemory.h"
#include "vesk/text/scriptstring.h"

#include <cstring>

namespace Vesk {

namespace {

// The cell of a bound slot: the binding path, then the inner value.
struct BoundCell {
    char* binding;
    ScriptValue inner;
};

BoundCell* CellOf(const ScriptValue& v) { return static_cast<BoundCell*>(v.Pointer()); }

void ReleaseWord(uint64_t word) {
    void* p = reinterpret_cast<void*>(word & ~uint64_t(7));
    switch (word & 7) {
    case ScriptValue::kTagNumber:
        PlayerMemory::Free(p);
        break;
    case ScriptValue::kTagClip:
        if (p != nullptr)
            static_cast<ClipReference*>(p)->Release();
        break;
    case ScriptValue::kTagString:
        if (p != nullptr)
            static_cast<StringRep*>(p)->Release();
        break;
    case ScriptValue::kTagObject:
        if (p != nullptr)
            static_cast<ScriptObject*>(p)->Release();
        break;
    default:
        break;
    }
}

SmallObjectHeap* HeapOf(CorePlayer* core) { return core != nullptr ? core->heap : nullptr; }

} // namespace

const ScriptValue& ScriptValue::Resolved() const { return Tag() == kTagBound ? CellOf(*this)->inner : *this; }

ScriptValue& ScriptValue::Resolved() { return Tag() == kTagBound ? CellOf(*this)->inner : *this; }

int32_t ScriptValue::Kind() const {
    const ScriptValue& v = Resolved();
    const uint32_t tag = v.Tag();
    return tag == kTagSpecial ? static_cast<int32_t>(v.word & 31) : static_cast<int32_t>(tag);
}

double ScriptValue::NumberValue() const {
    const ScriptValue& v = Resolved();
    if (v.Tag() == kTagInteger)
        return static_cast<double>(static_cast<int32_t>(v.word >> 3));
    if (v.Tag() == kTagNumber)
        return *static_cast<const double*>(v.Pointer());
    return 0.0;
}

ScriptObject* ScriptValue::ObjectValue() const {
    const ScriptValue& v = Resolved();
    return v.Tag() == kTagObject ? static_cast<ScriptObject*>(v.Pointer()) : nullptr;
}

StringRep* ScriptValue::StringValue() const {
    const ScriptValue& v = Resolved();
    return v.Tag() == kTagString ? static_cast<StringRep*>(v.Pointer()) : nullptr;
}

ClipReference* ScriptValue::ClipValue() const {
    const ScriptValue& v = Resolved();
    return v.Tag() == kTagClip ? static_cast<ClipReference*>(v.Pointer()) : nullptr;
}

void ScriptValue::Release() {
    ScriptValue& v = Resolved();
    const uint64_t old = v.word;
    v.word = kUndefinedWord;
    ReleaseWord(old);
}

bool ScriptValue::SetNumber(CorePlayer* core, double value) {
    Release();
    ScriptValue& v = Resolved();
    if (FitsInline(value)) {
        v.word = static_cast<uint64_t>(static_cast<int32_t>(value)) << 3;
        return true;
    }
    auto* cell = static_cast<double*>(PlayerMemory::Allocate(HeapOf(core), nullptr, sizeof(double)));
    if (cell == nullptr)
        return false;
    *cell = value;
    v.word = reinterpret_cast<uint64_t>(cell) | kTagNumber;
    return true;
}

bool ScriptValue::SetInteger(CorePlayer* core, int32_t value) {
    if (value >= 0 && value <= kMaxInline) {
        Release();
        Resolved().word = static_cast<uint64_t>(value) << 3;
        return true;
    }
    return SetNumber(core, static_cast<double>(value));
}

void ScriptValue::SetNull() {
    Release();
    Resolved().word = kNullWord;
}

void ScriptValue::SetBoolean(bool value) {
    Release();
    Resolved().word = value ? kTrueWord : kFalseWord;
}

void ScriptValue::SetObject(ScriptObject* object) {
    if (object != nullptr)
        object->AddRef();
    Release();
    if (object != nullptr)
        Resolved().word = reinterpret_cast<uint64_t>(object) | kTagObject;
}

void ScriptValue::SetString(StringRep* rep) {
    if (rep != nullptr)
        rep->AddRef();
    AdoptString(rep);
}

void ScriptValue::AdoptString(StringRep* rep) {
    Release();
    Resolved().word = reinterpret_cast<uint64_t>(rep) | kTagString;
}

bool ScriptValue::SetText(CorePlayer* core, const char* text, int32_t swfVersion) {
    StringRef s = StringRef::FromText(core, text != nullptr ? text : "", swfVersion, core != nullptr ? core->codePage : 0);
    if (s.rep == nullptr) {
        Release();
        return false;
    }
    AdoptString(s.Detach());
    return true;
}

void ScriptValue::SetClip(ClipReference* clip) {
    if (clip != nullptr)
        clip->AddRef();
    Release();
    if (clip != nullptr)
        Resolved().word = reinterpret_cast<uint64_t>(clip) | kTagClip;
}

bool ScriptValue::Assign(CorePlayer* core, const ScriptValue& source) {
    const ScriptValue& from = source.Resolved();
    ScriptValue& to = Resolved();
    if (&from == &to)
        return true;
    const uint64_t word = from.word;
    void* p = from.Pointer();
    switch (from.Tag()) {
    case kTagNumber:
        return SetNumber(core, *static_cast<const double*>(p));
    case kTagClip:
        if (p != nullptr)
            static_cast<ClipReference*>(p)->AddRef();
        break;
    case kTagString:
        if (p != nullptr)
            static_cast<StringRep*>(p)->AddRef();
        break;
    case kTagObject:
        if (p != nullptr)
            static_cast<ScriptObject*>(p)->AddRef();
        break;
    default:
        break;
    }
    const uint64_t old = to.word;
    to.word = word;
    ReleaseWord(old);
    return true;
}

void ScriptValue::MoveFrom(ScriptValue& source) {
    ScriptValue& from = source.Resolved();
    ScriptValue& to = Resolved();
    if (&from == &to)
        return;
    const uint64_t old = to.word;
    to.word = from.word;
    from.word = kUndefinedWord;
    ReleaseWord(old);
}

bool ScriptValue::Bind(CorePlayer* core, const char* binding) {
    if (Tag() == kTagBound) {
        BoundCell* cell = CellOf(*this);
        if (binding == nullptr) {
            word = cell->inner.word;
            PlayerMemory::Free(cell->binding);
            PlayerMemory::Free(cell);
            return true;
        }
        char* copy = StringHelpers::Duplicate(core, binding);
        if (copy == nullptr)
            return false;
        PlayerMemory::Free(cell->binding);
        cell->binding = copy;
        return true;
    }
    auto* cell = static_cast<BoundCell*>(PlayerMemory::Allocate(HeapOf(core), nullptr, sizeof(BoundCell)));
    if (cell == nullptr)
        return false;
    cell->binding = nullptr;
    if (binding != nullptr && (cell->binding = StringHelpers::Duplicate(core, binding)) == nullptr) {
        PlayerMemory::Free(cell);
        return false;
    }
    cell->inner.word = word;
    word = reinterpret_cast<uint64_t>(cell) | kTagBound;
    return true;
}

const char* ScriptValue::Binding() const { return Tag() == kTagBound ? CellOf(*this)->binding : nullptr; }

ClipReference* ClipReference::Create(CorePlayer* owner, ScriptObject* object, const char* path) {
    auto* clip = static_cast<ClipReference*>(PlayerMemory::Allocate(HeapOf(owner), nullptr, sizeof(ClipReference)));
    if (clip == nullptr)
        return nullptr;
    clip->owner = owner;
    clip->refCount = 1;
    clip->object = object;
    clip->path = path != nullptr ? StringHelpers::Duplicate(owner, path) : nullptr;
    return clip;
}

void ClipReference::Release() {
    if (--refCount > 0)
        return;
    PlayerMemory::Free(path);
    PlayerMemory::Free(this);
}

ScriptObject* ClipReference::Resolve() const {
    if (object != nullptr)
        return object;
    if (owner == nullptr || path == nullptr || owner->clipResolver == nullptr)
        return nullptr;
    return owner->clipResolver(owner, path, owner->clipResolverUser);
}

} // namespace Vesk
