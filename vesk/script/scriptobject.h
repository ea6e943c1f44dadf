#pragma once
// Script objects: members in insertion order with a one-entry cache and, past 15
// members, a hash index keyed by name entry; two counts (references from values,
// holds from the engine's structures) and the player's object list that the
// collector walks; a copy-on-write extension record shared until first changed.

#include "vesk/core/moviedomain.h"
#include "vesk/core/scriptvalue.h"
#include "vesk/render/hashtable.h"

#include <cstdint>

namespace Vesk {

class CorePlayer;
class ScriptDisplay;
class WatchTable;
struct NameEntry;
struct ScopeEntry;

// A native routine: arguments in order, the result left in result (undefined when
// untouched); userWord tells the routines of one native apart.
using NativeFunction = void (*)(CorePlayer* core, ScriptObject* thisObject, int32_t argc, const ScriptValue* argv,
                                ScriptValue* result, int32_t userWord);
using NativeFinalizer = void (*)(ScriptObject* object, void* data);

// One attribute word serves both the stored member flags and the writers' requests.
enum MemberFlags : uint32_t {
    kDontEnum = 0x1,
    kDontDelete = 0x2,
    kReadOnly = 0x4,
    kNativeBinding = 0x8,
    kNeverWatched = 0x10,
    kForceWrite = 0x40,     // request only: writes a read-only member
    kHiddenBelow6 = 0x80,
    kPlaceholder = 0x100,   // hidden from ordinary reads until assigned again
    kNoInherited = 0x200,   // request: no search for an inherited setter
    kHiddenBelow7 = 0x400,
    kTextBound = 0x800,
    kSkipGetter = 0x1000,
    kSkipSetter = 0x2000,   // also set while the setter runs
    kFirstSetMark = 0x10000,
    kStoredMask = 0x3FFFBF,
    kDepthShift = 24,
    kDepthMask = 0x0F000000,
    kCounterShift = 28,
    kCounterMask = 0xF0000000u,
};

struct PropertyPair {
    ScriptValue getter;
    ScriptValue setter;
};

struct MemberRecord {
    ScriptValue value;
    NameEntry* name;
    PropertyPair* property;
    uint32_t flags;

    uint32_t Depth() const { return (flags & kDepthMask) >> kDepthShift; }
    void RaiseDepth() { flags += 1u << kDepthShift; }
    void LowerDepth() { flags -= 1u << kDepthShift; }
    uint32_t ChangeCounter() const { return flags >> kCounterShift; }
};

// Member index: name entry to member record, never folding case.
class MemberIndex final : public HashTable {
public:
    ~MemberIndex() override { Destroy(); }
    static uint32_t HashOf(uintptr_t key, uint32_t count) {
        return static_cast<uint32_t>(((key >> 4) * 0x9E3779B97F4A7C15ull) >> 32) % count;
    }
    bool Hash(uintptr_t key, uint32_t count, uint32_t* index) const override {
        *index = HashOf(key, count);
        return true;
    }
    MemberRecord* Lookup(const NameEntry* name) const {
        const uintptr_t key = reinterpret_cast<uintptr_t>(name);
        for (Node* n = buckets[HashOf(key, bucketCount)]; n != nullptr; n = n->next)
            if (n->key == key)
                return static_cast<MemberRecord*>(n->value);
        return nullptr;
    }
};

struct ExtensionRecord {
    WatchTable* watchTable;
    char* className;
    ScopeEntry* clipReference;
    NativeFunction nativeFunction;
    int32_t nativeIndex;
    NativeFinalizer finalizer;
    void* finalizerData;
    uintptr_t spare;
    ScriptValue value;
    ScriptObject* nativePart;
    ScriptValue* values;
    uint32_t valueCount;
};

class ScriptObject : public DomainGlobal {
public:
    enum ObjectType : uint8_t { kPlain = 0, kFunction = 1, kClip = 2 };
    // Kind bytes.
    static constexpr uint8_t kKindObject = 0;
    static constexpr uint8_t kKindString = 6;
    static constexpr uint8_t kKindArray = 7;
    static constexpr uint8_t kKindDate = 8;
    // Object flags.
    static constexpr uint8_t kHasProperties = 0x01;
    static constexpr uint8_t kNativesInstalled = 0x02;
    static constexpr uint8_t kNamesRegistered = 0x04;
    static constexpr uint8_t kUnreached = 0x08;
    static constexpr uint32_t kMaxChainSteps = 256;
    static constexpr uint32_t kMaxDepth = 15;
    static constexpr uint32_t kIndexThreshold = 15;

    // A plain object from the player's memory, counted once by the caller's value,
    // entered in the object list. None without memory.
    static ScriptObject* New(CorePlayer* player);

    // DomainGlobal.
    void RetainForDomain() override { AddRef(); }
    void ReleaseFromDomain() override { Release(); }
    void SetDomain(MovieDomain* domain) override;

    // ---- lifetime ----
    void AddRef() {
        if (objectType != kClip)
            ++refCount;
    }
    void Release();
    void Hold() { ++holdCount; }
    void Unhold();
    // Runs the finalizer, clears members, frees the extension; the storage stays.
    virtual void Destroy();
    void ClearMembers();
    bool EnsureExtension();
    bool IsCallable() const;
    bool IsFunction() const { return objectType == kFunction; }

    // ---- extension setters (copy on write; nothing when unchanged) ----
    bool SetClassName(const char* name);
    const char* ClassName() const { return extension->className; }
    bool SetNativeFunction(NativeFunction function, int32_t index);
    bool SetNativeData(NativeFinalizer finalizer, void* data);
    bool SetObjectValue(ScriptObject* part, const ScriptValue& value);
    bool SetValueArray(ScriptValue* values, uint32_t count);
    bool SetWatchTable(WatchTable* table);
    bool SetClipReference(ScopeEntry* entry);

    // ---- members ----
    MemberRecord* FindMember(NameEntry* name, int32_t* hint = nullptr);
    MemberRecord* FindMemberByText(const char* text);
    // Always compares without regard to ASCII case.
    bool FindMemberValueByText(const char* text, ScriptValue* out);
    // The record, or none (read-only member, empty name, no memory, inherited setter used).
    MemberRecord* SetMember(NameEntry* name, const ScriptValue& value, const char* binding, uint32_t flags,
                            bool copy);
    MemberRecord* SetMemberByName(const char* name, const ScriptValue& value, uint32_t flags = 0);
    bool SetNumberMember(const char* name, double number, uint32_t flags = 0);
    bool SetBoolMember(const char* name, bool flag, uint32_t flags = 0);
    bool SetStringMember(const char* name, const char* text, uint32_t flags = 0);
    int32_t DeleteMember(NameEntry* name, ScriptValue* oldValue = nullptr);
    int32_t Watch(NameEntry* name, const ScriptValue& callback, const ScriptValue& userData);
    bool Unwatch(NameEntry* name);
    // The watch callback's result replaces value.
    void NotifyWatch(MemberRecord* member, ScriptValue* value, bool isNew);
    MemberRecord* ResolveMember() const { return resolveMember; }
    bool GetElement(int32_t index, ScriptValue* out);
    MemberRecord* ReplaceIndexedMember(int32_t index, const ScriptValue& value, uint32_t flags);
    double Length();
    // The __proto__ object seen by a movie of that version.
    ScriptObject* GetProto(int32_t version) const;
    bool SetProto(const ScriptValue& value, uint32_t flags);
    // OR of the event masks along the prototype chain, filtered by the display kind.
    uint32_t EventMask();
    int32_t AddProperty(NameEntry* name, const ScriptValue& getter, const ScriptValue& setter);
    int32_t AddNativeProperty(const char* name, NativeFunction function, int32_t getterIndex, int32_t setterIndex);
    // names: NUL-separated, ended by an empty name.
    int32_t AddNativeProperties(const char* names, NativeFunction function, int32_t firstIndex, bool seal);
    // names: separated by single spaces.
    int32_t RegisterNativeMethods(const char* names, NativeFunction function, int32_t firstIndex);
    int32_t InstallArgumentsProperty();

    ExtensionRecord* extension;
    uint32_t refCount = 0;
    uint16_t holdCount = 0;
    uint8_t kind = kKindObject;
    uint8_t flags = 0;
    uint8_t objectType = kPlain;
    CorePlayer* player = nullptr;
    MemberRecord** members = nullptr;
    uint32_t memberCount = 0;
    uint32_t memberCapacity = 0;
    MemberIndex* index = nullptr;
    MemberRecord* lastFound = nullptr;
    MemberRecord* resolveMember = nullptr;
    MemberRecord* protoMember = nullptr;
    uint32_t eventMask = 0;
    MovieDomain* domain = nullptr;
    ScriptObject* previous = nullptr;
    ScriptObject* next = nullptr;
    ScriptDisplay* display = nullptr;    // display owner of a clip, button or text field
    ScriptObject* superTarget = nullptr; // a super proxy's object
    ScriptObject** interfaces = nullptr; // of a constructor's prototype (implements)
    uint32_t interfaceCount = 0;
    int32_t movieVersion = 8;

protected:
    explicit ScriptObject(CorePlayer* owner);
    ~ScriptObject() override = default;
    friend class ObjectList;
    void Free();
    bool GrowMembers();
    void RemoveRecord(uint32_t position);
    MemberRecord* NewRecord(NameEntry* name, uint32_t flags);
    bool BuildIndex();
    void CallSetter(MemberRecord* member, const ScriptValue& value);
    bool HasClipEventName(NameEntry* name, int32_t* bit) const;
};

using AsObject = ScriptObject;

// The clip-event bit of an "on..." handler name (any letter case), -1 for others.
int32_t EventNameIndex(const char* name);

// Frees a member record: value, pair and name.
void FreeMemberRecord(MemberRecord* record);

// Marks what the collector reaches: an explicit worklist from the player's memory.
class ObjectMarker {
public:
    explicit ObjectMarker(CorePlayer* owner) : core(owner) {}
    ~ObjectMarker();
    ObjectMarker(const ObjectMarker&) = delete;
    ObjectMarker& operator=(const ObjectMarker&) = delete;
    // Queues an unreached object (clears its mark); false once the list cannot grow.
    void Mark(ScriptObject* object);
    void MarkValue(const ScriptValue& value);
    // Traces everything queued; false when the worklist could not grow.
    bool Drain();
    bool Failed() const { return failed; }

    CorePlayer* core;
    ScriptObject** stack = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    bool failed = false;
};

class ObjectList {
public:
    explicit ObjectList(CorePlayer* owner) : core(owner) {}
    void Add(ScriptObject* object);
    void Remove(ScriptObject* object);
    bool Contains(const ScriptObject* object) const;
    // Marks every object unreached, traces from the held ones and from roots, then
    // clears and frees what stayed unreached. Answers the objects freed, or -1 when
    // marking ran out of memory (nothing is freed then).
    int32_t Collect(void (*roots)(ObjectMarker& marker, void* user) = nullptr, void* user = nullptr);
    // Frees every object (the player's end).
    void FreeAll();

    CorePlayer* core;
    ScriptObject* head = nullptr;
    uint32_t count = 0;
};

} // namespace Vesk
