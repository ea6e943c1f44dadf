#include "vesk/script/arrayobject.h"

#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/script/nametable.h"
#include "vesk/script/numbertools.h"
#include "vesk/script/scriptobject.h"
#include "vesk/system/playermemory.h"

#include <cmath>

namespace Vesk {

namespace Array {
void SetLength(ScriptObject* object, double length, bool create);
}

namespace {

constexpr uint32_t kLengthFlags = kDontEnum | kDontDelete;

// A length from a double saturates into the 32-bit range; NaN is 0.
int32_t LengthOf(double length) { return NumberTools::SaturateToInt32(NumberTools::TruncateNumber(length)); }

// Deletes the elements named first..last (inclusive). When the range is wider than
// the object's members, the members are walked instead of the range.
void DeleteRange(ScriptObject* object, int32_t first, int32_t last) {
    if (first > last)
        return;
    CorePlayer* core = object->player;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(last) - first) + 1;
    if (span > object->memberCount) {
        for (uint32_t i = object->memberCount; i > 0; --i) {
            if (i > object->memberCount)
                continue;
            MemberRecord* m = object->members[i - 1];
            if (m->name->IsNumeric() && m->name->value >= first && m->name->value <= last)
                object->DeleteMember(m->name);
        }
        return;
    }
    for (int64_t i = first; i <= last; ++i) {
        if (core->abortScripts)
            return;
        NameEntry* name = InternIndex(static_cast<int32_t>(i), core);
        if (name == nullptr)
            return;
        object->DeleteMember(name);
        name->Release();
    }
}

// A length far beyond the members: only the elements there move, in one pass over
// the members, so a script-set length never drives the loop.
void ShiftSparse(ScriptObject* object, int32_t length, int32_t n) {
    CorePlayer* core = object->player;
    struct Moved {
        int32_t index;
        ScriptValue value;
    };
    uint32_t count = 0;
    for (uint32_t i = 0; i < object->memberCount; ++i) {
        const NameEntry* name = object->members[i]->name;
        count += name->IsNumeric() && name->value >= 0 && name->value < length ? 1 : 0;
    }
    auto* moved = static_cast<Moved*>(PlayerMemory::Allocate(core->heap, nullptr, sizeof(Moved) * (count + 1)));
    if (moved == nullptr)
        return;
    uint32_t taken = 0;
    for (uint32_t i = object->memberCount; i > 0; --i) {
        if (i > object->memberCount)
            continue;
        MemberRecord* m = object->members[i - 1];
        if (!m->name->IsNumeric() || m->name->value < 0 || m->name->value >= length || taken == count)
            continue;
        moved[taken].index = m->name->value;
        moved[taken].value = ScriptValue{};
        NameEntry* name = m->name;
        name->AddRef();
        object->DeleteMember(name, &moved[taken].value);
        name->Release();
        ++taken;
    }
    for (uint32_t i = 0; i < taken; ++i) {
        const int64_t to = static_cast<int64_t>(moved[i].index) + n;
        if (to >= 0 && to <= INT32_MAX) {
            NameEntry* name = InternIndex(static_cast<int32_t>(to), core);
            if (name != nullptr)
                object->SetMember(name, moved[i].value, nullptr, kNoInherited, true);
            ReleaseName(name);
        }
        moved[i].value.Release();
    }
    PlayerMemory::Free(moved);
    for (int32_t i = 0; i < n; ++i) {
        NameEntry* name = InternIndex(i, core);
        if (name == nullptr)
            break;
        object->DeleteMember(name);
        object->SetMember(name, ScriptValue{}, nullptr, kNoInherited, true);
        name->Release();
    }
    const int64_t fresh = static_cast<int64_t>(length) + n;
    if (object->kind == ScriptObject::kKindArray)
        Array::SetLength(object, static_cast<double>(fresh < 0 ? 0 : fresh > INT32_MAX ? INT32_MAX : fresh), true);
}

} // namespace

ScriptObject* NewArray(CorePlayer* core) {
    ScriptObject* object = ScriptObject::New(core);
    if (object == nullptr)
        return nullptr;
    object->AddRef();
    object->kind = ScriptObject::kKindArray;
    object->movieVersion = core->scriptVersion;
    if (core->currentContext != nullptr)
        object->SetDomain(core->currentContext->domain);
    if (object->SetMember(core->names.length, ScriptValue::Inline(0), nullptr, kLengthFlags | kNoInherited, true) ==
        nullptr) {
        object->Release();
        return nullptr;
    }
    core->SetClassPrototype(object, "Array");
    return object;
}

bool ArrayPush(ScriptObject* object, const ScriptValue& value) { return Array::Push(object, value, 0, 1); }

namespace Array {

void SetLength(ScriptObject* object, double length, bool create) {
    CorePlayer* core = object->player;
    if (core == nullptr)
        return;
    MemberRecord* member = object->FindMember(core->names.length);
    const int32_t newLength = LengthOf(length);
    if (member == nullptr) {
        if (!create)
            return;
        ScriptValue v{};
        v.SetNumber(core, newLength);
        // Stored directly: no array rule runs again for this member.
        const uint8_t kind = object->kind;
        object->kind = ScriptObject::kKindObject;
        member = object->SetMember(core->names.length, v, nullptr, kLengthFlags | kNoInherited, true);
        object->kind = kind;
        v.Release();
        return;
    }
    const int32_t oldLength = member->value.IsNumeric() ? LengthOf(member->value.NumberValue()) : 0;
    ScriptValue v{};
    v.SetNumber(core, newLength);
    object->NotifyWatch(member, &v, false);
    member->value.MoveFrom(v);
    v.Release();
    if (object->kind == ScriptObject::kKindArray && newLength < oldLength)
        DeleteRange(object, newLength < 0 ? 0 : newLength, oldLength - 1);
}

bool Push(ScriptObject* object, const ScriptValue& value, uint32_t flags, int32_t) {
    CorePlayer* core = object->player;
    if (core == nullptr)
        return false;
    const int32_t length = LengthOf(object->Length());
    NameEntry* name = InternIndex(length, core);
    if (name == nullptr)
        return false;
    const bool stored = object->SetMember(name, value, nullptr, flags, true) != nullptr;
    name->Release();
    if (stored && object->kind != ScriptObject::kKindArray)
        SetLength(object, static_cast<double>(length) + 1, true);
    return stored;
}

void Pop(ScriptObject* object, ScriptValue* out) {
    out->Release();
    CorePlayer* core = object->player;
    if (core == nullptr)
        return;
    MemberRecord* member = object->FindMember(core->names.length);
    const int32_t length = member != nullptr && member->value.IsNumeric() ? LengthOf(member->value.NumberValue()) : 0;
    if (length <= 0)
        return;
    NameEntry* name = InternIndex(length - 1, core);
    if (name == nullptr)
        return;
    object->DeleteMember(name, out);
    name->Release();
    if (object->kind == ScriptObject::kKindArray)
        SetLength(object, length - 1, false);
}

void ShiftBy(ScriptObject* object, int32_t n) {
    CorePlayer* core = object->player;
    if (core == nullptr)
        return;
    const int32_t length = LengthOf(object->Length());
    if (length <= 0 || n == 0)
        return;
    if (static_cast<uint64_t>(length) > object->memberCount + static_cast<uint64_t>(n < 0 ? -static_cast<int64_t>(n) : n)) {
        ShiftSparse(object, length, n);
        return;
    }
    ScriptValue v{};
    if (n < 0) {
        const int64_t shift = -static_cast<int64_t>(n);
        for (int64_t i = shift; i < length && !core->abortScripts; ++i) {
            NameEntry* from = InternIndex(static_cast<int32_t>(i), core);
            NameEntry* to = InternIndex(static_cast<int32_t>(i - shift), core);
            if (from != nullptr && to != nullptr) {
                MemberRecord* m = object->FindMember(from);
                v.Release();
                if (m != nullptr)
                    v.Assign(core, m->value);
                object->DeleteMember(to);
                object->SetMember(to, v, nullptr, kNoInherited, true);
            }
            ReleaseName(from);
            ReleaseName(to);
        }
        const int64_t fresh = length + static_cast<int64_t>(n);
        v.Release();
        if (object->kind == ScriptObject::kKindArray)
            SetLength(object, static_cast<double>(fresh < 0 ? 0 : fresh), true);
        return;
    }
    const int64_t fresh = static_cast<int64_t>(length) + n;
    if (fresh > INT32_MAX)
        return;
    for (int64_t i = length - 1; i >= 0 && !core->abortScripts; --i) {
        NameEntry* from = InternIndex(static_cast<int32_t>(i), core);
        NameEntry* to = InternIndex(static_cast<int32_t>(i + n), core);
        if (from != nullptr && to != nullptr) {
            MemberRecord* m = object->FindMember(from);
            v.Release();
            if (m != nullptr)
                v.Assign(core, m->value);
            object->DeleteMember(to);
            object->SetMember(to, v, nullptr, kNoInherited, true);
        }
        ReleaseName(from);
        ReleaseName(to);
    }
    v.Release();
    for (int32_t i = 0; i < n && i < length + n && !core->abortScripts; ++i) {
        NameEntry* name = InternIndex(i, core);
        if (name == nullptr)
            break;
        object->DeleteMember(name);
        object->SetMember(name, ScriptValue{}, nullptr, kNoInherited, true);
        name->Release();
    }
    if (object->kind == ScriptObject::kKindArray)
        SetLength(object, static_cast<double>(fresh), true);
}

} // namespace Array

} // namespace Vesk
