#include "engine/object/classmanager.h"

#include "engine/object/enginethreadcontext.h"
#include "engine/object/keycounter.h"
#include "engine/object/object.h"
#include "kestle/memory/profiler.h"
#include "kestle/thread/assert.h"
#include "engine/object/sparsehashallocator.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "system/math/crc32.h"

#include <sparsehash/sparse_hash_map>

#include <algorithm>
#include <functional>
#include <utility>

struct ClassManager::EnumMaps {
    using Map = google::sparse_hash_map<uint32_t, const EnumDescriptor*, std::hash<uint32_t>, std::equal_to<uint32_t>,
                                        SparseHash::StlAllocator<std::pair<const uint32_t, const EnumDescriptor*>>>;
    Map enums;
    Map aliases;
};

ClassManager* ClassManager::s_instance = nullptr;

namespace {

// Sets the thread's container heap to the default heap around an insertion.
class DefaultContainerHeap {
public:
    DefaultContainerHeap() { Engine::ThreadContext::SetContainerHeap(System::Memory::DefaultHeap); }
    ~DefaultContainerHeap() { Engine::ThreadContext::SetContainerHeap(nullptr); }
    DefaultContainerHeap(const DefaultContainerHeap&) = delete;
    DefaultContainerHeap& operator=(const DefaultContainerHeap&) = delete;
};

} // namespace

ClassManager::ClassManager() : m_enumMaps(System::Memory::NewObject<EnumMaps>(nullptr)) {
    m_aliases.SetKeepOrder(true);
    m_classes.SetKeepOrder(true);
    m_enumList.SetKeepOrder(true);
}

ClassManager::~ClassManager() { System::Memory::DeleteObject(m_enumMaps); }

ClassManager* ClassManager::Create() {
    if (!s_instance)
        s_instance = System::Memory::NewObject<ClassManager>(nullptr);
    return s_instance;
}

void ClassManager::Destroy() {
    if (!s_instance)
        return;
    Shutdown();
    ClassManager* instance = s_instance;
    s_instance = nullptr;
    System::Memory::DeleteObject(instance);
}

void ClassManager::Init() { System::Profiler::Scope scope("ClassManager"); }

ClassDescriptor* ClassManager::Find(const SmallArray<ClassPair>& map, ClassID id) {
    const ClassPair* begin = map.GetData();
    const ClassPair* end = begin + map.GetSize();
    const ClassPair* it = std::lower_bound(begin, end, id, [](const ClassPair& p, ClassID k) { return p.id < k; });
    return (it != end && it->id == id) ? it->descriptor : nullptr;
}

void ClassManager::Insert(SmallArray<ClassPair>& map, ClassID id, ClassDescriptor* descriptor) {
    ClassPair* begin = map.GetData();
    ClassPair* end = begin + map.GetSize();
    ClassPair* it = std::lower_bound(begin, end, id, [](const ClassPair& p, ClassID k) { return p.id < k; });
    if (it != end && it->id == id) {
        it->descriptor = descriptor;
        return;
    }
    const uint32_t index = uint32_t(it - begin);
    if (!map.InsertGap(index))
        return;
    map[index] = ClassPair{id, descriptor};
}

void ClassManager::SetEnum(uint32_t id, const EnumDescriptor* descriptor) {
    DefaultContainerHeap heap;
    m_enumMaps->enums[id] = descriptor;
}

ClassDescriptor* ClassManager::RegisterClass(ClassDescriptor* descriptor) {
    ClassManager* self = s_instance;
    // A repeated registration keeps the one entry and its index.
    if (Find(self->m_classes, descriptor->classID) == descriptor)
        return descriptor;
    descriptor->classIndex = self->m_classes.GetSize();
    Insert(self->m_classes, descriptor->classID, descriptor);
    for (uint32_t i = 0; i < descriptor->propertyCount; ++i)
        descriptor->properties[i].Prepare();
    for (uint32_t i = 0; i < descriptor->enumCount; ++i)
        self->SetEnum(descriptor->enums[i].enumID, &descriptor->enums[i]);
    return descriptor;
}

const EnumDescriptor* ClassManager::RegisterEnum(const EnumDescriptor* descriptor, bool list) {
    ClassManager* self = s_instance;
    if (list)
        self->m_enumList.PushBack(descriptor);
    self->SetEnum(descriptor->enumID, descriptor);
    return descriptor;
}

void ClassManager::AddClassAlias(ClassID existing, ClassID alias) {
    Insert(s_instance->m_aliases, alias, Find(s_instance->m_classes, existing));
}

void ClassManager::AddEnumAlias(uint32_t existing, uint32_t alias) {
    const EnumDescriptor* target = FindEnum(existing);
    DefaultContainerHeap heap;
    s_instance->m_enumMaps->aliases[alias] = target;
}

ClassDescriptor* ClassManager::FindClass(ClassID id) { return s_instance ? Find(s_instance->m_classes, id) : nullptr; }

ClassDescriptor* ClassManager::FindClassByAlias(ClassID id) {
    return s_instance ? Find(s_instance->m_aliases, id) : nullptr;
}

namespace {
const EnumDescriptor* Lookup(const ClassManager::EnumMaps* maps, bool alias, uint32_t id) {
    const auto& map = alias ? maps->aliases : maps->enums;
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}
} // namespace

const EnumDescriptor* ClassManager::FindEnum(uint32_t id) {
    return s_instance ? Lookup(s_instance->m_enumMaps, false, id) : nullptr;
}

const EnumDescriptor* ClassManager::FindEnumAlias(uint32_t id) {
    return s_instance ? Lookup(s_instance->m_enumMaps, true, id) : nullptr;
}

const EnumDescriptor* ClassManager::FindEnumInClass(const ClassDescriptor* descriptor, uint32_t id) {
    for (const ClassDescriptor* c = descriptor; c; c = c->baseDescriptor)
        for (uint32_t i = 0; i < c->enumCount; ++i)
            if (c->enums[i].enumID == id)
                return &c->enums[i];
    return FindEnum(id);
}

void ClassManager::GetDerivedClassIDs(const ClassDescriptor* descriptor, bool includeAbstract,
                                      SmallArray<ClassID>* out) {
    for (const ClassPair& pair : s_instance->m_classes) {
        const ClassDescriptor* d = pair.descriptor;
        if (!d || !d->IsKindOf(descriptor))
            continue;
        if (!includeAbstract && d->HasFlag(ClassDescriptor::kAbstract))
            continue;
        out->PushBack(pair.id);
    }
}

Object* ClassManager::CreateObject(ClassID id, void* memory) {
    ClassDescriptor* d = FindClass(id);
    if (!d || !d->create)
        return nullptr;
    return d->create(0, memory);
}

// Class numbers are signed 16-bit in the descriptor; valid data never comes near the limit.
static int16_t TakeTreeNumber() {
    const uint16_t number = Engine::KeyCounter::Take();
    if (number > 0x7FFE)
        KESTLE_FATAL("the class tree has outgrown its 16-bit numbering");
    return int16_t(number);
}

void ClassManager::NumberClass(ClassDescriptor* descriptor, SmallArray<ClassPair>& pending) {
    descriptor->treeEntry = TakeTreeNumber();
    for (uint32_t i = 0; i < pending.GetSize(); ++i) {
        if (pending[i].descriptor == descriptor) {
            pending.RemoveAt(i);
            break;
        }
    }
    // Children in ascending class id: the pending list keeps the class map's order.
    SmallArray<ClassDescriptor*> children;
    for (uint32_t i = 0; i < pending.GetSize(); ++i) {
        ClassDescriptor* child = pending[i].descriptor;
        if (child && child->baseClassID == descriptor->classID && child != descriptor) {
            child->baseDescriptor = descriptor;
            children.PushBack(child);
        }
    }
    // Before numbering the tree field holds the ordering key: 0x7FFF unless a
    // class list set one (0x8000 and up follow every unkeyed sibling).
    std::stable_sort(children.begin(), children.end(), [](const ClassDescriptor* a, const ClassDescriptor* b) {
        const uint16_t ka = uint16_t(a->treeEntry), kb = uint16_t(b->treeEntry);
        return ka != kb ? ka < kb : a->classID < b->classID;
    });
    for (ClassDescriptor* child : children)
        NumberClass(child, pending);
    descriptor->treeExit = TakeTreeNumber();
}

void ClassManager::ResolveBase(ClassDescriptor* descriptor) {
    const ClassID baseID = descriptor->baseClassID;
    if (baseID == ClassDescriptor::kNoBaseRoot || baseID == ClassDescriptor::kValueClass ||
        baseID == ClassDescriptor::kObjectID)
        return;
    ClassDescriptor* base = Find(m_classes, baseID);
    if (!base || base == descriptor) {
        descriptor->baseDescriptor = nullptr;
        return;
    }
    ResolveBase(base);
    descriptor->baseDescriptor = base;
    uint32_t inherited = base->classFlags & ClassDescriptor::kInheritedFlags;
    if ((base->classFlags & ClassDescriptor::kDataObject) && !(descriptor->classFlags & ClassDescriptor::kStopDataObject))
        inherited |= ClassDescriptor::kDataObject;
    if (base->classFlags & ClassDescriptor::kDynamicProperties) {
        inherited |= ClassDescriptor::kDynamicProperties;
        descriptor->dynamicPropertiesOffset = base->dynamicPropertiesOffset;
    }
    descriptor->classFlags |= inherited;
}

void ClassManager::BuildVersionTable(ClassDescriptor* descriptor) {
    if (descriptor->versionTable)
        return;
    VersionEntry entries[64];
    uint32_t count = 0;
    for (const ClassDescriptor* c = descriptor; c && count < 64; c = c->baseDescriptor)
        if (c->GetVersion() != 0)
            entries[count++] = VersionEntry{c->classID, c->GetVersion()};
    std::sort(entries, entries + count, [](const VersionEntry& a, const VersionEntry& b) { return a.classID < b.classID; });
    descriptor->versionCount = count;
    if (count == 0)
        return;
    auto* table = static_cast<VersionEntry*>(System::Memory::AllocateArray(count, sizeof(VersionEntry), nullptr));
    if (!table) {
        descriptor->versionCount = 0;
        return;
    }
    std::copy(entries, entries + count, table);
    descriptor->versionTable = table;
}

void ClassManager::Validate() {
    System::Profiler::Scope scope("::Engine::Init::ClassManager::Validate");
    ClassManager* self = s_instance;
    SmallArray<ClassPair> pending;
    pending.SetKeepOrder(true);
    pending.CopyFrom(self->m_classes);
    if (ClassDescriptor* root = Find(self->m_classes, ClassDescriptor::kObjectID))
        self->NumberClass(root, pending);
    for (const ClassPair& pair : pending) {
        ClassDescriptor* d = pair.descriptor;
        if (d && d->baseClassID == ClassDescriptor::kValueClass) {
            d->treeEntry = TakeTreeNumber();
            d->treeExit = TakeTreeNumber();
        }
    }
    for (const ClassPair& pair : self->m_classes) {
        ClassDescriptor* d = pair.descriptor;
        if (!d)
            continue;
        self->ResolveBase(d);
        self->BuildVersionTable(d);
        for (uint32_t i = 0; i < d->propertyCount; ++i)
            if (d->properties[i].flags & PropertyDescriptor::kFlagged)
                d->flaggedProperty = &d->properties[i];
        // Referenced value classes that are not registered are tolerated here;
        // they fail when an object of that class is needed.
    }
    self->m_validated = 1;
}

void ClassManager::Shutdown() {
    ClassManager* self = s_instance;
    if (!self)
        return;
    for (const ClassPair& pair : self->m_classes) {
        ClassDescriptor* d = pair.descriptor;
        if (!d)
            continue;
        System::Memory::FreeBlock(d->versionTable);
        d->versionTable = nullptr;
        d->versionCount = 0;
        // The static records go back to their unvalidated state.
        d->baseDescriptor = nullptr;
        d->flaggedProperty = nullptr;
        d->treeEntry = ClassDescriptor::kUnnumbered;
        d->treeExit = ClassDescriptor::kUnnumbered;
    }
    self->m_classes.Clear();
    self->m_enumList.Clear();
    self->m_aliases.Clear();
    self->m_enumMaps->enums.clear();
    self->m_enumMaps->aliases.clear();
    self->m_validated = 0;
    Engine::KeyCounter::Reset();
}

namespace Engine::Init::ClassManager {
void Validate() { ::ClassManager::Validate(); }
} // namespace Engine::Init::ClassManager

namespace Engine {
uint32_t StringToID(const char* text) { return Crc32::HashString(text); }
} // namespace Engine
