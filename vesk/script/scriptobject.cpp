#include "vesk/script/scriptobject.h"

#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/core/scriptdisplay.h"
#include "vesk/script/arrayobject.h"
#include "vesk/script/functionobject.h"
#include "vesk/script/nametable.h"
#include "vesk/system/playermemory.h"
#include "vesk/text/bytestring.h"
#include "vesk/text/scriptstring.h"

#include <cstring>
#include <new>

namespace Vesk {

namespace {

// Shared by every object until it needs a record of its own; never written.
const ExtensionRecord kEmptyExtension = {nullptr, nullptr, nullptr, nullptr, 0,       nullptr,
                                         nullptr, 0,       ScriptValue{}, nullptr, nullptr, 0};

ExtensionRecord* EmptyExtension() { return const_cast<ExtensionRecord*>(&kEmptyExtension); }

SmallObjectHeap* ObjectHeap(const CorePlayer* core) { return core != nullptr ? core->heap : nullptr; }

const char* const kEventNames[] = {"onLoad",       "onEnterFrame",   "onUnload",         "onMouseMove",
                                   "onMouseDown",  "onMouseUp",      "onKeyDown",        "onKeyUp",
                                   "onData",       "onInitialize",   "onPress",          "onRelease",
                                   "onReleaseOutside", "onRollOver", "onRollOut",        "onDragOver",
                                   "onDragOut",    nullptr,          "onConstruct"};

struct WatchRecord {
    CorePlayer* player;
    NameEntry* name;
    ScriptValue callback;
    ScriptValue userData;
};

} // namespace

// The watch records of an object, keyed by name text in the case mode of the movie
// that made the table.
class WatchTable final : public TextHashTable {
public:
    explicit WatchTable(uint32_t flags) : TextHashTable(flags) {}
    ~WatchTable() override { Destroy(); }
    void ReleaseEntry(uintptr_t, void* value) override {
        auto* record = static_cast<WatchRecord*>(value);
        record->callback.Release();
        record->userData.Release();
        ReleaseName(record->name);
        PlayerMemory::Free(record);
    }
};

int32_t EventNameIndex(const char* name) {
    if (name == nullptr || (name[0] != 'o' && name[0] != 'O') || (name[1] != 'n' && name[1] != 'N'))
        return -1;
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kEventNames) / sizeof(kEventNames[0])); ++i)
        if (kEventNames[i] != nullptr && TextEquals(name, kEventNames[i], false))
            return i;
    return -1;
}

void FreeMemberRecord(MemberRecord* record) {
    record->value.Release();
    if (record->value.IsBound())
        record->value.Bind(nullptr, nullptr);
    if (record->property != nullptr) {
        record->property->getter.Release();
        record->property->setter.Release();
        PlayerMemory::Free(record->property);
    }
    ReleaseName(record->name);
    PlayerMemory::Free(record);
}

// ---- lifetime ----

ScriptObject::ScriptObject(CorePlayer* owner) : extension(EmptyExtension()), player(owner) {}

ScriptObject* ScriptObject::New(CorePlayer* player) {
    void* block = PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(ScriptObject));
    if (block == nullptr)
        return nullptr;
    auto* object = new (block) ScriptObject(player);
    if (player != nullptr)
        player->objects.Add(object);
    return object;
}

void ScriptObject::SetDomain(MovieDomain* newDomain) {
    if (newDomain == domain)
        return;
    if (newDomain != nullptr)
        newDomain->Retain();
    if (domain != nullptr)
        domain->Release();
    domain = newDomain;
}

void ScriptObject::Release() {
    if ((flags & kUnreached) != 0 || objectType == kClip)
        return;
    if (refCount != 0)
        --refCount;
    if (refCount != 0 || holdCount != 0)
        return;
    if (player == nullptr) {
        Destroy();
        Free();
        return;
    }
    player->objects.Remove(this);
    // A long chain freed by counting is freed in a loop, not by recursion.
    if (player->freeingObjects) {
        next = player->pendingFree;
        player->pendingFree = this;
        return;
    }
    CorePlayer* core = player;
    core->freeingObjects = true;
    Destroy();
    Free();
    while (ScriptObject* pending = core->pendingFree) {
        core->pendingFree = pending->next;
        pending->Destroy();
        pending->Free();
    }
    core->freeingObjects = false;
}

void ScriptObject::Unhold() {
    if (holdCount == 0)
        return;
    if (--holdCount == 0 && refCount == 0) {
        ++refCount;
        Release();
    }
}

void ScriptObject::Free() {
    this->~ScriptObject();
    PlayerMemory::Free(this);
}

void ScriptObject::Destroy() {
    ExtensionRecord* ext = extension;
    if (ext->finalizer != nullptr) {
        NativeFinalizer finalizer = ext->finalizer;
        ext->finalizer = nullptr;
        finalizer(this, ext->finalizerData);
    }
    ClearMembers();
    if (index != nullptr) {
        index->~MemberIndex();
        PlayerMemory::Free(index);
        index = nullptr;
    }
    SetDomain(nullptr);
    PlayerMemory::Free(interfaces);
    interfaces = nullptr;
    interfaceCount = 0;
    if (ext != EmptyExtension()) {
        extension = EmptyExtension();
        PlayerMemory::Free(ext->className);
        if (ext->clipReference != nullptr)
            ext->clipReference->Release();
        if (ext->watchTable != nullptr) {
            ext->watchTable->~WatchTable();
            PlayerMemory::Free(ext->watchTable);
        }
        ext->value.Release();
        for (uint32_t i = 0; i < ext->valueCount; ++i)
            ext->values[i].Release();
        PlayerMemory::Free(ext->values);
        PlayerMemory::Free(ext);
    }
}

void ScriptObject::ClearMembers() {
    // Records leave the object before their values go, so a release that reaches
    // back into this object finds a consistent one.
    MemberRecord** records = members;
    const uint32_t n = memberCount;
    members = nullptr;
    memberCount = 0;
    memberCapacity = 0;
    lastFound = nullptr;
    resolveMember = nullptr;
    protoMember = nullptr;
    eventMask = 0;
    if (index != nullptr)
        index->Clear();
    for (uint32_t i = 0; i < n; ++i)
        FreeMemberRecord(records[i]);
    PlayerMemory::Free(records);
}

bool ScriptObject::EnsureExtension() {
    if (extension != EmptyExtension())
        return true;
    auto* ext = static_cast<ExtensionRecord*>(PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(ExtensionRecord)));
    if (ext == nullptr)
        return false;
    std::memset(static_cast<void*>(ext), 0, sizeof(ExtensionRecord));
    ext->value = ScriptValue{};
    extension = ext;
    return true;
}

bool ScriptObject::IsCallable() const {
    if (extension->nativeFunction != nullptr)
        return true;
    return objectType == kFunction && static_cast<const FunctionObject*>(this)->code != nullptr;
}

bool ScriptObject::SetClassName(const char* name) {
    if (StringHelpers::Compare(name, extension->className) == 0 && (name == nullptr) == (extension->className == nullptr))
        return true;
    char* copy = nullptr;
    if (name != nullptr && (copy = StringHelpers::Duplicate(player, name)) == nullptr)
        return false;
    if (!EnsureExtension()) {
        PlayerMemory::Free(copy);
        return false;
    }
    PlayerMemory::Free(extension->className);
    extension->className = copy;
    return true;
}

bool ScriptObject::SetNativeFunction(NativeFunction function, int32_t nativeIndex) {
    if (extension->nativeFunction == function && extension->nativeIndex == nativeIndex)
        return true;
    if (!EnsureExtension())
        return false;
    extension->nativeFunction = function;
    extension->nativeIndex = nativeIndex;
    return true;
}

bool ScriptObject::SetNativeData(NativeFinalizer finalizer, void* data) {
    if (extension->finalizer == finalizer && extension->finalizerData == data)
        return true;
    if (!EnsureExtension())
        return false;
    extension->finalizer = finalizer;
    extension->finalizerData = data;
    return true;
}

bool ScriptObject::SetObjectValue(ScriptObject* part, const ScriptValue& value) {
    if (extension->nativePart == part && extension->value == value)
        return true;
    if (!EnsureExtension())
        return false;
    extension->nativePart = part;
    return extension->value.Assign(player, value);
}

bool ScriptObject::SetValueArray(ScriptValue* values, uint32_t count) {
    if (extension->values == values && extension->valueCount == count)
        return true;
    if (!EnsureExtension())
        return false;
    for (uint32_t i = 0; i < extension->valueCount; ++i)
        extension->values[i].Release();
    PlayerMemory::Free(extension->values);
    extension->values = values;
    extension->valueCount = count;
    return true;
}

bool ScriptObject::SetWatchTable(WatchTable* table) {
    if (extension->watchTable == table)
        return true;
    if (!EnsureExtension())
        return false;
    extension->watchTable = table;
    return true;
}

bool ScriptObject::SetClipReference(ScopeEntry* entry) {
    if (extension->clipReference == entry)
        return true;
    if (!EnsureExtension())
        return false;
    extension->clipReference = entry;
    return true;
}

// ---- members ----

MemberRecord* ScriptObject::FindMember(NameEntry* name, int32_t* hint) {
    if (hint != nullptr)
        *hint = -1;
    if (lastFound != nullptr && lastFound->name == name)
        return lastFound;
    MemberRecord* found = nullptr;
    if (index != nullptr) {
        found = index->Lookup(name);
        if (hint != nullptr)
            *hint = static_cast<int32_t>(MemberIndex::HashOf(reinterpret_cast<uintptr_t>(name), index->bucketCount));
    } else {
        for (uint32_t i = 0; i < memberCount; ++i)
            if (members[i]->name == name) {
                found = members[i];
                break;
            }
    }
    lastFound = found;
    return found;
}

MemberRecord* ScriptObject::FindMemberByText(const char* text) {
    NameEntry* name = InternName(text, player);
    if (name == nullptr)
        return nullptr;
    MemberRecord* found = FindMember(name);
    name->Release();
    return found;
}

bool ScriptObject::FindMemberValueByText(const char* text, ScriptValue* out) {
    if (text == nullptr)
        return false;
    for (uint32_t i = 0; i < memberCount; ++i)
        if (TextEquals(members[i]->name->text, text, false)) {
            out->Assign(player, members[i]->value);
            return true;
        }
    return false;
}

bool ScriptObject::GrowMembers() {
    const uint64_t fresh = memberCapacity == 0 ? 4 : uint64_t(memberCapacity) * 2;
    if (fresh > UINT32_MAX / sizeof(MemberRecord*))
        return false;
    auto* block = static_cast<MemberRecord**>(PlayerMemory::Allocate(ObjectHeap(player), nullptr, size_t(fresh) * sizeof(MemberRecord*)));
    if (block == nullptr)
        return false;
    if (memberCount != 0)
        std::memcpy(block, members, memberCount * sizeof(MemberRecord*));
    PlayerMemory::Free(members);
    members = block;
    memberCapacity = static_cast<uint32_t>(fresh);
    return true;
}

bool ScriptObject::BuildIndex() {
    void* block = PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(MemberIndex));
    if (block == nullptr)
        return false;
    auto* built = new (block) MemberIndex();
    if (!built->Create(ObjectHeap(player), memberCount * 2 + 1)) {
        built->~MemberIndex();
        PlayerMemory::Free(block);
        return false;
    }
    for (uint32_t i = 0; i < memberCount; ++i)
        if (!built->Set(reinterpret_cast<uintptr_t>(members[i]->name), members[i])) {
            built->~MemberIndex();
            PlayerMemory::Free(block);
            return false;
        }
    index = built;
    return true;
}

MemberRecord* ScriptObject::NewRecord(NameEntry* name, uint32_t requestFlags) {
    if (memberCount == memberCapacity && !GrowMembers())
        return nullptr;
    auto* record = static_cast<MemberRecord*>(PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(MemberRecord)));
    if (record == nullptr)
        return nullptr;
    record->value = ScriptValue{};
    record->name = name;
    name->AddRef();
    record->property = nullptr;
    record->flags = requestFlags & kStoredMask;
    members[memberCount++] = record;
    if (index != nullptr) {
        if (!index->Set(reinterpret_cast<uintptr_t>(name), record)) {
            --memberCount;
            FreeMemberRecord(record);
            return nullptr;
        }
    } else if (memberCount > kIndexThreshold && !BuildIndex()) {
        // The record stays; lookups go on by linear search.
    }
    if (name->text[0] == '_') {
        if (player != nullptr && name == player->names.proto)
            protoMember = record;
        else if (player != nullptr && player->IsSpecialName(name, "__resolve"))
            resolveMember = record;
    }
    return record;
}

void ScriptObject::CallSetter(MemberRecord* member, const ScriptValue& value) {
    if (player == nullptr || member->property == nullptr)
        return;
    ScriptValue setter{};
    setter.Assign(player, member->property->setter);
    const uint32_t previous = member->flags & kSkipSetter;
    member->flags |= kSkipSetter;
    member->RaiseDepth();
    ScriptValue result{};
    AddRef();
    player->CallFunction(this, setter, 1, &value, &result);
    member->LowerDepth();
    member->flags = (member->flags & ~kSkipSetter) | previous;
    result.Release();
    setter.Release();
    Release();
}

MemberRecord* ScriptObject::SetMember(NameEntry* name, const ScriptValue& value, const char* binding,
                                      uint32_t requestFlags, bool copy) {
    if (name == nullptr || name->text[0] == 0)
        return nullptr;
    CorePlayer* core = player;
    if (kind == kKindArray && core != nullptr) {
        if (name->IsNumeric() && name->value >= 0 && static_cast<double>(name->value) >= Length())
            Array::SetLength(this, static_cast<double>(name->value) + 1.0, true);
        else if (name == core->names.length)
            Array::SetLength(this, ToNumberValue(core, value), true);
    }
    MemberRecord* member = FindMember(name);
    bool markOnly = false;
    bool inherited = false;
    bool isNew = false;
    if (member != nullptr) {
        if ((member->flags & kReadOnly) != 0 && (requestFlags & kForceWrite) == 0)
            return nullptr;
        if ((member->flags & kFirstSetMark) != 0) {
            member->flags &= ~kFirstSetMark;
            markOnly = (requestFlags & kFirstSetMark) == 0;
        }
    } else if ((requestFlags & kNoInherited) == 0) {
        uint32_t steps = 0;
        for (ScriptObject* p = GetProto(8); p != nullptr; p = p->GetProto(8)) {
            if (++steps > kMaxChainSteps) {
                if (core != nullptr) {
                    core->chainOverflow = true;
                    core->AbortScripts();
                }
                break;
            }
            if ((p->flags & kHasProperties) == 0)
                continue;
            MemberRecord* m = p->FindMember(name);
            if (m != nullptr && m->property != nullptr) {
                member = m;
                inherited = true;
                requestFlags &= ~kForceWrite;
                if ((m->flags & kFirstSetMark) != 0) {
                    m->flags &= ~kFirstSetMark;
                    markOnly = (requestFlags & kFirstSetMark) == 0;
                }
                break;
            }
        }
    }
    if (member == nullptr) {
        member = NewRecord(name, requestFlags);
        if (member == nullptr)
            return nullptr;
        isNew = true;
    }
    member->flags += 1u << kCounterShift; // wraps from 15 to 0
    ScriptValue newValue{};
    newValue.Assign(core, markOnly ? member->value : value);
    if (!inherited)
        NotifyWatch(member, &newValue, isNew);
    if (member->property != nullptr && (member->flags & kSkipSetter) == 0 && member->Depth() < kMaxDepth && !markOnly)
        CallSetter(member, newValue);
    if (!inherited && !markOnly) {
        member->value.MoveFrom(newValue);
        member->flags &= ~kPlaceholder;
    }
    newValue.Release();
    if (!copy)
        const_cast<ScriptValue&>(value).Release();
    if (!inherited) {
        int32_t bit = -1;
        if (HasClipEventName(name, &bit)) {
            eventMask |= 1u << bit;
            if (bit == 1 && display != nullptr)
                display->MarkEnterFrame();
        }
        if (binding != nullptr)
            member->flags |= kNativeBinding;
    }
    return member;
}

bool ScriptObject::HasClipEventName(NameEntry* name, int32_t* bit) const {
    const char* t = name->text;
    if ((t[0] != 'o' && t[0] != 'O') || (t[1] != 'n' && t[1] != 'N'))
        return false;
    *bit = EventNameIndex(t);
    return *bit >= 0;
}

MemberRecord* ScriptObject::SetMemberByName(const char* name, const ScriptValue& value, uint32_t requestFlags) {
    NameEntry* entry = InternName(name, player);
    if (entry == nullptr)
        return nullptr;
    MemberRecord* member = SetMember(entry, value, nullptr, requestFlags, true);
    entry->Release();
    return member;
}

bool ScriptObject::SetNumberMember(const char* name, double number, uint32_t requestFlags) {
    ScriptValue v{};
    if (!v.SetNumber(player, number))
        return false;
    const bool ok = SetMemberByName(name, v, requestFlags) != nullptr;
    v.Release();
    return ok;
}

bool ScriptObject::SetBoolMember(const char* name, bool flag, uint32_t requestFlags) {
    return SetMemberByName(name, ScriptValue::Boolean(flag), requestFlags) != nullptr;
}

bool ScriptObject::SetStringMember(const char* name, const char* text, uint32_t requestFlags) {
    if (player == nullptr || player->shuttingDown)
        return false;
    ScriptValue v{};
    if (!v.SetText(player, text, movieVersion < 1 ? 1 : movieVersion))
        return false;
    const bool ok = SetMemberByName(name, v, requestFlags) != nullptr;
    v.Release();
    return ok;
}

void ScriptObject::RemoveRecord(uint32_t position) {
    std::memmove(members + position, members + position + 1, (memberCount - position - 1) * sizeof(MemberRecord*));
    --memberCount;
}

int32_t ScriptObject::DeleteMember(NameEntry* name, ScriptValue* oldValue) {
    if (name == nullptr)
        return 0;
    MemberRecord* member = FindMember(name);
    if (member == nullptr || (member->flags & kDontDelete) != 0)
        return 0;
    for (uint32_t i = 0; i < memberCount; ++i)
        if (members[i] == member) {
            RemoveRecord(i);
            break;
        }
    if (index != nullptr)
        index->Remove(reinterpret_cast<uintptr_t>(name));
    if (lastFound == member)
        lastFound = nullptr;
    if (resolveMember == member)
        resolveMember = nullptr;
    if (protoMember == member)
        protoMember = nullptr;
    member->flags &= ~kTextBound;
    int32_t bit = -1;
    if (HasClipEventName(name, &bit))
        eventMask &= ~(1u << bit);
    if (oldValue != nullptr)
        oldValue->MoveFrom(member->value);
    FreeMemberRecord(member);
    return 1;
}

int32_t ScriptObject::Watch(NameEntry* name, const ScriptValue& callback, const ScriptValue& userData) {
    if (name == nullptr || name->text[0] == 0 || player == nullptr)
        return 0;
    ScriptObject* function = callback.ObjectValue();
    if (function == nullptr || !function->IsCallable())
        return 0;
    WatchTable* table = extension->watchTable;
    if (table == nullptr) {
        void* block = PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(WatchTable));
        if (block == nullptr)
            return 0;
        table = new (block) WatchTable(Swf7Rules(player) ? 0 : HashTable::kNoCase);
        if (!table->Create(ObjectHeap(player), 5) || !SetWatchTable(table)) {
            table->~WatchTable();
            PlayerMemory::Free(block);
            return 0;
        }
    }
    auto* record = static_cast<WatchRecord*>(PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(WatchRecord)));
    if (record == nullptr)
        return 0;
    record->player = player;
    record->name = name;
    name->AddRef();
    record->callback = ScriptValue{};
    record->userData = ScriptValue{};
    record->callback.Assign(player, callback);
    record->userData.Assign(player, userData);
    if (!table->Set(reinterpret_cast<uintptr_t>(name->text), record)) {
        table->ReleaseEntry(0, record);
        return 0;
    }
    return 1;
}

bool ScriptObject::Unwatch(NameEntry* name) {
    WatchTable* table = extension->watchTable;
    return table != nullptr && name != nullptr && table->Remove(reinterpret_cast<uintptr_t>(name->text));
}

void ScriptObject::NotifyWatch(MemberRecord* member, ScriptValue* value, bool isNew) {
    WatchTable* table = extension->watchTable;
    if (player == nullptr || table == nullptr || (member->flags & kNeverWatched) != 0 || member->Depth() >= kMaxDepth)
        return;
    void* found = nullptr;
    if (!table->Find(reinterpret_cast<uintptr_t>(member->name->text), &found))
        return;
    auto* record = static_cast<WatchRecord*>(found);
    ScriptObject* function = record->callback.ObjectValue();
    if (function == nullptr || !function->IsCallable())
        return;
    ScriptValue args[4];
    ScriptValue callback{};
    callback.Assign(player, record->callback);
    StringRef nameText = StringRef::FromText(player, member->name->text, 8);
    args[0].SetString(nameText.rep);
    const ScriptValue* old = &member->value;
    if (isNew && member->value.IsUndefined()) {
        uint32_t steps = 0;
        for (ScriptObject* p = GetProto(8); p != nullptr && ++steps <= kMaxChainSteps; p = p->GetProto(8))
            if (MemberRecord* m = p->FindMember(member->name)) {
                old = &m->value;
                break;
            }
    }
    args[1].Assign(player, *old);
    args[2].Assign(player, *value);
    args[3].Assign(player, record->userData);
    member->RaiseDepth();
    ScriptValue result{};
    AddRef();
    player->CallFunction(this, callback, 4, args, &result);
    member->LowerDepth();
    value->MoveFrom(result);
    for (ScriptValue& a : args)
        a.Release();
    callback.Release();
    Release();
}

bool ScriptObject::GetElement(int32_t position, ScriptValue* out) {
    out->Release();
    if (position < 0 || static_cast<double>(position) >= Length())
        return false;
    NameEntry* name = InternIndex(position, player);
    if (name == nullptr)
        return false;
    MemberRecord* member = FindMember(name);
    name->Release();
    if (member == nullptr)
        return false;
    return out->Assign(player, member->value);
}

MemberRecord* ScriptObject::ReplaceIndexedMember(int32_t position, const ScriptValue& value, uint32_t requestFlags) {
    NameEntry* name = InternIndex(position, player);
    if (name == nullptr)
        return nullptr;
    DeleteMember(name);
    MemberRecord* member = SetMember(name, value, nullptr, requestFlags, true);
    name->Release();
    return member;
}

double ScriptObject::Length() {
    if (player == nullptr)
        return 0;
    MemberRecord* member = FindMember(player->names.length);
    return member != nullptr && member->value.IsNumeric() ? member->value.NumberValue() : 0.0;
}

ScriptObject* ScriptObject::GetProto(int32_t version) const {
    const MemberRecord* member = protoMember;
    if (member == nullptr)
        return nullptr;
    if (version < 6 && (member->flags & (kHiddenBelow6 | kHiddenBelow7)) != 0)
        return nullptr;
    if (version < 7 && (member->flags & kHiddenBelow7) != 0)
        return nullptr;
    return member->value.ObjectValue();
}

bool ScriptObject::SetProto(const ScriptValue& value, uint32_t requestFlags) {
    if (player == nullptr)
        return false;
    MemberRecord* member = SetMember(player->names.proto, value, nullptr, requestFlags | kDontEnum | kDontDelete | kNoInherited, true);
    if (member != nullptr)
        protoMember = member;
    return protoMember != nullptr;
}

uint32_t ScriptObject::EventMask() {
    uint32_t mask = 0;
    uint32_t steps = 0;
    for (ScriptObject* p = this; p != nullptr; p = p->GetProto(8)) {
        if (++steps > kMaxChainSteps) {
            if (player != nullptr) {
                player->chainOverflow = true;
                player->AbortScripts();
            }
            break;
        }
        mask |= p->eventMask;
    }
    if (display != nullptr) {
        const int32_t characterKind = display->CharacterKind();
        if (characterKind == ScriptDisplay::kButton)
            mask &= ~0x4033Fu;
        else if (characterKind != ScriptDisplay::kSprite && characterKind != ScriptDisplay::kMovieClipHolder &&
                 characterKind != ScriptDisplay::kRoot)
            mask &= ~0x403FFu;
    }
    return mask;
}

int32_t ScriptObject::AddProperty(NameEntry* name, const ScriptValue& getter, const ScriptValue& setter) {
    if (name == nullptr || name->text[0] == 0)
        return 0;
    ScriptObject* g = getter.ObjectValue();
    if (g == nullptr || !g->IsCallable())
        return 0;
    if (setter.Kind() != ScriptValue::kNull) {
        ScriptObject* s = setter.ObjectValue();
        if (s == nullptr || !s->IsCallable())
            return 0;
    }
    MemberRecord* member = FindMember(name);
    if (member == nullptr && (member = NewRecord(name, kNoInherited)) == nullptr)
        return 0;
    auto* pair = static_cast<PropertyPair*>(PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(PropertyPair)));
    if (pair == nullptr)
        return 0;
    pair->getter = ScriptValue{};
    pair->setter = ScriptValue{};
    pair->getter.Assign(player, getter);
    pair->setter.Assign(player, setter);
    if (member->property != nullptr) {
        member->property->getter.Release();
        member->property->setter.Release();
        PlayerMemory::Free(member->property);
    }
    member->property = pair;
    flags |= kHasProperties;
    return 1;
}

int32_t ScriptObject::AddNativeProperty(const char* name, NativeFunction function, int32_t getterIndex,
                                        int32_t setterIndex) {
    if (player == nullptr)
        return 0;
    ScriptObject* getter = player->NewFunction(function, getterIndex);
    ScriptObject* setter = getter != nullptr ? player->NewFunction(function, setterIndex) : nullptr;
    ScriptValue g{};
    ScriptValue s{};
    g.SetObject(getter);
    s.SetObject(setter);
    if (getter != nullptr)
        getter->Release();
    if (setter != nullptr)
        setter->Release();
    int32_t result = 0;
    if (setter != nullptr) {
        NameEntry* entry = InternName(name, player);
        result = AddProperty(entry, g, s);
        ReleaseName(entry);
    }
    g.Release();
    s.Release();
    return result;
}

int32_t ScriptObject::AddNativeProperties(const char* names, NativeFunction function, int32_t firstIndex, bool seal) {
    ScriptObject* target = protoMember != nullptr ? protoMember->value.ObjectValue() : nullptr;
    if (target == nullptr || (target->flags & kNativesInstalled) != 0 || names == nullptr)
        return 0;
    int32_t at = firstIndex;
    for (const char* p = names; *p != 0; p += std::strlen(p) + 1, at += 2)
        if (!target->AddNativeProperty(p, function, at, at + 1))
            return 0;
    if (seal)
        target->flags |= kNativesInstalled;
    return 1;
}

int32_t ScriptObject::RegisterNativeMethods(const char* names, NativeFunction function, int32_t firstIndex) {
    ScriptObject* target = protoMember != nullptr ? protoMember->value.ObjectValue() : nullptr;
    if (target == nullptr || names == nullptr ||
        (target->flags & (kNativesInstalled | kNamesRegistered)) == (kNativesInstalled | kNamesRegistered))
        return 0;
    int32_t at = firstIndex;
    bool normalEnd = true;
    char word[64];
    for (const char* p = names; *p != 0;) {
        size_t n = 0;
        while (p[n] != 0 && p[n] != ' ')
            ++n;
        if (n >= sizeof(word))
            n = sizeof(word) - 1;
        std::memcpy(word, p, n);
        word[n] = 0;
        ScriptObject* method = player->NewFunction(function, at++);
        if (method == nullptr) {
            normalEnd = false;
            break;
        }
        ScriptValue v{};
        v.SetObject(method);
        method->Release();
        target->SetMemberByName(word, v, kNoInherited);
        v.Release();
        p += n;
        while (*p == ' ')
            ++p;
    }
    target->flags |= kNativesInstalled | kNamesRegistered;
    return normalEnd ? 1 : 0;
}

int32_t ScriptObject::InstallArgumentsProperty() {
    if (player == nullptr)
        return 0;
    MemberRecord* member = SetMember(player->names.arguments, ScriptValue{}, nullptr, kNoInherited, true);
    if (member == nullptr)
        return 0;
    auto* pair = static_cast<PropertyPair*>(PlayerMemory::Allocate(ObjectHeap(player), nullptr, sizeof(PropertyPair)));
    if (pair == nullptr)
        return 0;
    pair->getter = ScriptValue{};
    pair->setter = ScriptValue{};
    pair->getter.Assign(player, player->argumentsGetter);
    pair->setter.Assign(player, player->argumentsSetter);
    if (member->property != nullptr) {
        member->property->getter.Release();
        member->property->setter.Release();
        PlayerMemory::Free(member->property);
    }
    member->property = pair;
    flags |= kHasProperties;
    return 1;
}

// ---- marking and collection ----

ObjectMarker::~ObjectMarker() { PlayerMemory::Free(stack); }

void ObjectMarker::Mark(ScriptObject* object) {
    if (object == nullptr || (object->flags & ScriptObject::kUnreached) == 0)
        return;
    if (count == capacity) {
        const uint64_t fresh = capacity == 0 ? 256 : uint64_t(capacity) * 2;
        auto* block = fresh <= UINT32_MAX / sizeof(ScriptObject*)
                          ? static_cast<ScriptObject**>(PlayerMemory::Allocate(ObjectHeap(core), nullptr, size_t(fresh) * sizeof(ScriptObject*)))
                          : nullptr;
        if (block == nullptr) {
            failed = true;
            return;
        }
        if (count != 0)
            std::memcpy(block, stack, count * sizeof(ScriptObject*));
        PlayerMemory::Free(stack);
        stack = block;
        capacity = static_cast<uint32_t>(fresh);
    }
    object->flags &= ~ScriptObject::kUnreached;
    stack[count++] = object;
}

void ObjectMarker::MarkValue(const ScriptValue& value) {
    const ScriptValue& v = value.Resolved();
    if (v.Tag() == ScriptValue::kTagObject)
        Mark(static_cast<ScriptObject*>(v.Pointer()));
    else if (v.Tag() == ScriptValue::kTagClip && v.Pointer() != nullptr)
        Mark(static_cast<ClipReference*>(v.Pointer())->object);
}

namespace {
void MarkWatchRecord(void* value, void* user) {
    auto* record = static_cast<WatchRecord*>(value);
    auto* marker = static_cast<ObjectMarker*>(user);
    marker->MarkValue(record->callback);
    marker->MarkValue(record->userData);
}
} // namespace

bool ObjectMarker::Drain() {
    while (count != 0 && !failed) {
        ScriptObject* object = stack[--count];
        for (uint32_t i = 0; i < object->memberCount; ++i) {
            const MemberRecord* m = object->members[i];
            MarkValue(m->value);
            if (m->property != nullptr) {
                MarkValue(m->property->getter);
                MarkValue(m->property->setter);
            }
        }
        Mark(object->superTarget);
        const ExtensionRecord* ext = object->extension;
        Mark(ext->nativePart);
        MarkValue(ext->value);
        for (uint32_t i = 0; i < ext->valueCount; ++i)
            MarkValue(ext->values[i]);
        if (ext->watchTable != nullptr)
            ext->watchTable->ForEachValue(MarkWatchRecord, this);
        if (ext->clipReference != nullptr)
            Mark(ext->clipReference->object);
        if (object->objectType == ScriptObject::kFunction)
            static_cast<FunctionObject*>(object)->scope.MarkReached(*this);
        for (uint32_t i = 0; i < object->interfaceCount; ++i)
            Mark(object->interfaces[i]);
        if (object->domain != nullptr && object->domain->globalObject != nullptr)
            Mark(dynamic_cast<ScriptObject*>(object->domain->globalObject));
    }
    return !failed;
}

void ObjectList::Add(ScriptObject* object) {
    object->previous = nullptr;
    object->next = head;
    if (head != nullptr)
        head->previous = object;
    head = object;
    ++count;
}

void ObjectList::Remove(ScriptObject* object) {
    if (object->previous == nullptr && head != object)
        return; // not listed
    if (object->previous != nullptr)
        object->previous->next = object->next;
    else
        head = object->next;
    if (object->next != nullptr)
        object->next->previous = object->previous;
    object->previous = nullptr;
    object->next = nullptr;
    --count;
}

bool ObjectList::Contains(const ScriptObject* object) const {
    for (const ScriptObject* o = head; o != nullptr; o = o->next)
        if (o == object)
            return true;
    return false;
}

int32_t ObjectList::Collect(void (*roots)(ObjectMarker& marker, void* user), void* user) {
    for (ScriptObject* o = head; o != nullptr; o = o->next)
        o->flags |= ScriptObject::kUnreached;
    ObjectMarker marker(core);
    for (ScriptObject* o = head; o != nullptr; o = o->next)
        if (o->holdCount != 0)
            marker.Mark(o);
    if (roots != nullptr)
        roots(marker, user);
    marker.Drain();
    if (marker.Failed()) {
        // Nothing is freed on a guess.
        for (ScriptObject* o = head; o != nullptr; o = o->next)
            o->flags &= ~ScriptObject::kUnreached;
        return -1;
    }
    // Unreached objects leave the list first, so releases that free live objects
    // while their members go never touch the list being walked.
    ScriptObject* doomed = nullptr;
    int32_t freed = 0;
    for (ScriptObject* o = head; o != nullptr;) {
        ScriptObject* following = o->next;
        if ((o->flags & ScriptObject::kUnreached) != 0) {
            Remove(o);
            o->next = doomed;
            doomed = o;
            ++freed;
        }
        o = following;
    }
    for (ScriptObject* o = doomed; o != nullptr; o = o->next)
        o->ClearMembers();
    for (ScriptObject* o = doomed; o != nullptr; o = o->next)
        o->Destroy();
    while (ScriptObject* o = doomed) {
        doomed = o->next;
        o->Free();
    }
    return freed;
}

void ObjectList::FreeAll() {
    for (ScriptObject* o = head; o != nullptr; o = o->next)
        o->flags |= ScriptObject::kUnreached;
    ScriptObject* doomed = head;
    head = nullptr;
    count = 0;
    for (ScriptObject* o = doomed; o != nullptr; o = o->next)
        o->ClearMembers();
    for (ScriptObject* o = doomed; o != nullptr; o = o->next)
        o->Destroy();
    while (ScriptObject* o = doomed) {
        doomed = o->next;
        o->Free();
    }
}

} // namespace Vesk
