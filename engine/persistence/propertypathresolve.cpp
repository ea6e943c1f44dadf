#include "engine/object/classmanager.h"
#include "engine/object/handlecontainer.h"
#include "engine/persistence/instancingcontext.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/persistence/propertypath.h"
#include "engine/persistence/propertypathnodesolver.h"
#include "engine/persistence/propertypathresults.h"

#include <cstring>
#include <new>

namespace {

constexpr uint16_t kNoIndex = PropertyPathNode::kNoIndex;

// Frontier of one resolution step: 32 inline entries, then the heap.
class Frontier {
public:
    Frontier() { Reset(); }
    ~Frontier() { m_list.Clear(); }
    Frontier(const Frontier&) = delete;
    Frontier& operator=(const Frontier&) = delete;

    // Empty again: heap storage freed, inline storage kept.
    void Reset() {
        if (m_list.GetData() != m_inline) {
            m_list.Clear();
            m_list.SetStorage(m_inline, 0, kInline, false, true);
        } else {
            m_list.ResetSize();
        }
    }
    bool Push(PropertyPathEntry* entry) {
        const uint32_t before = m_list.GetSize();
        return m_list.PushBack(entry) != before;
    }
    uint32_t GetSize() const { return m_list.GetSize(); }
    PropertyPathEntry* operator[](uint32_t i) const { return m_list[i]; }

private:
    static constexpr uint32_t kInline = 32;
    PropertyPathEntry* m_inline[kInline];
    SmallArray<PropertyPathEntry*> m_list;
};

bool IsManaged(const ClassDescriptor* descriptor) {
    return descriptor && descriptor->IsKindOf(ManagedObject::GetStaticClassDescriptor());
}

// Pointers, handles and references answer with the target's own class; embedded
// objects and pointers to value classes with the declared one.
const ClassDescriptor* TargetClass(uint32_t type, const PropertyDescriptor* property, const void* target) {
    switch (type) {
    case kTypeObjectPtr:
    case kTypeHandle:
    case kTypeReference:
    case kTypeSloppyHandle:
        return static_cast<const Object*>(target)->GetClassDescriptor();
    default:
        return ClassManager::FindClass(property->valueClassID);
    }
}

PropertyPathEntry* MakeEntry(PropertyPathEntryPool* pool, PropertyPathEntry* parent, const PropertyDescriptor* property,
                             void* candidate, const ClassDescriptor* candidateClass, int32_t index, bool last) {
    PropertyPathEntry* entry = pool->Add();
    if (!entry)
        return nullptr;
    entry->owner = parent->candidate;
    entry->ownerClass = parent->candidateClass;
    entry->candidate = candidate;
    entry->candidateClass = candidateClass;
    entry->property = property;
    entry->index = index;
    entry->parent = parent;
    entry->managedOwner = IsManaged(entry->ownerClass) ? static_cast<ManagedObject*>(entry->owner)
                                                       : parent->managedOwner;
    entry->readOnly = parent->readOnly;
    if (candidateClass && candidate != nullptr && candidateClass->HasFlag(ClassDescriptor::kGraphicData))
        entry->readOnly = 1;
    if (last)
        entry->value.Build(entry->owner, property);
    if (!parent->children.PushBack(entry))
        return nullptr;
    return entry;
}

// The value of a tested property as an unsigned integer of its size; 0 for sizes
// other than 1, 2, 4 and 8 (only the low 32 bits take part).
uint32_t ReadTestedValue(void* candidate, const PropertyDescriptor* property) {
    const uint32_t type = property->GetType();
    if (type >= PropertyTypeTable::kTypeCount)
        return 0;
    const int32_t size = PropertyTypeTable::kNativeSizes[type];
    if (size != 1 && size != 2 && size != 4 && size != 8)
        return 0;
    // Room for the widest value read, so an 8-byte member never overruns.
    unsigned char buffer[8] = {};
    PropertyAccessor(candidate, property).GetValue(buffer, -1, true);
    uint64_t value = 0;
    std::memcpy(&value, buffer, size_t(size));
    return uint32_t(value);
}

} // namespace

PropertyPathEntryPool::~PropertyPathEntryPool() {
    auto* entries = reinterpret_cast<PropertyPathEntry*>(m_storage);
    for (uint32_t i = 0; i < m_count; ++i)
        entries[i].~PropertyPathEntry();
}

PropertyPathEntry* PropertyPathEntryPool::Add() {
    if (m_count == kCapacity)
        return nullptr;
    auto* entries = reinterpret_cast<PropertyPathEntry*>(m_storage);
    return new (&entries[m_count++]) PropertyPathEntry();
}

bool PropertyPathNode::TestCondition(const void* candidate, const ClassDescriptor* candidateClass,
                                     NodeCondition condition, uint32_t operand, const ClassDescriptor* operandClass,
                                     int32_t testedPropertyID) {
    switch (condition) {
    case NC_NOCONDITION:
        return true;
    case NC_CLASSID:
        return operandClass && candidateClass && candidateClass->IsKindOf(operandClass);
    case NC_OBJECTID:
        return IsManaged(candidateClass) && ObjectManager::Get() &&
               ObjectManager::Get()->GetObjectID(static_cast<ManagedObject*>(const_cast<void*>(candidate))) ==
                   operand;
    case NC_AND:
    case NC_NOTAND:
    case NC_ANDEQUAL:
    case NC_EQUAL:
    case NC_DIFFERENT: {
        if (!candidate || !candidateClass)
            return false;
        const PropertyDescriptor* property =
            ClassDescriptor::FindPropertyForObject(candidateClass, uint32_t(testedPropertyID), candidate);
        if (!property)
            return false;
        const uint32_t value = ReadTestedValue(const_cast<void*>(candidate), property);
        switch (condition) {
        case NC_AND:
            return (value & operand) != 0;
        case NC_NOTAND:
            return (value & operand) == 0;
        case NC_ANDEQUAL:
            return (value & operand) == operand;
        case NC_EQUAL:
            return value == operand;
        default:
            return value != operand;
        }
    }
    }
    return false;
}

bool PropertyPathNode::TestConditions(const void* candidate, const ClassDescriptor* candidateClass) const {
    bool results[2];
    uint32_t count = 0;
    if (GetCondition() != NC_NOCONDITION)
        results[count++] = TestCondition(candidate, candidateClass, GetCondition(), m_conditionData, m_conditionClass,
                                         m_conditionPropertyID);
    if (GetCondition2() != NC_NOCONDITION)
        results[count++] = TestCondition(candidate, candidateClass, GetCondition2(), m_condition2Data,
                                         m_condition2Class, m_condition2PropertyID);
    if (count == 0)
        return true;
    if (GetMatchAllConditions()) {
        for (uint32_t i = 0; i < count; ++i)
            if (!results[i])
                return false;
        return true;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (results[i])
            return true;
    return false;
}

void PropertyPathNode::Solve(const PropertyPath& path, PropertyPathEntry* parent, uint8_t lastNode,
                             PropertyPathEntryPool* pool) const {
    if (m_nodeSolver) {
        PropertyPathNodeSolver::Request request;
        request.kind = 0;
        request.parent = parent;
        request.pool = pool;
        request.lastNode = lastNode;
        m_nodeSolver->Solve(request);
        return;
    }
    void* owner = parent->candidate;
    if (!owner || !parent->candidateClass)
        return;
    const PropertyDescriptor* property =
        ClassDescriptor::FindPropertyForObject(parent->candidateClass, uint32_t(m_targetPropertyID), owner);
    if (!property)
        return;
    const bool last = lastNode != 0;
    const uint32_t type = property->GetType();
    const uint32_t valueType = property->GetValueType();

    if (PropertyTypeTable::IsArrayKind(type) && PropertyTypeTable::IsObjectKind(valueType) && !property->IsBitField()) {
        const uint32_t count = property->GetArrayCount(owner);
        uint32_t first = 0;
        uint32_t end = count;
        if (!GetAllMatches() && GetUseIndex()) {
            first = GetIndex();
            end = first < count ? first + 1 : first;
        }
        for (uint32_t i = first; i < end; ++i) {
            void* target = property->GetElementObject(owner, i);
            if (!target)
                continue;
            const ClassDescriptor* targetClass = TargetClass(valueType, property, target);
            if (!TestConditions(target, targetClass))
                continue;
            if (!MakeEntry(pool, parent, property, target, targetClass, int32_t(i), last))
                return;
            if (!GetAllMatches())
                return;
        }
        return;
    }
    if (PropertyTypeTable::IsObjectKind(type) && !property->IsBitField()) {
        void* target = property->GetValueAddress(owner);
        const ClassDescriptor* targetClass = nullptr;
        if (target) {
            targetClass = TargetClass(type, property, target);
            if (!TestConditions(target, targetClass))
                return;
        } else {
            if (!last)
                return;
            targetClass = ClassManager::FindClass(property->valueClassID);
        }
        MakeEntry(pool, parent, property, target, targetClass, kNoIndex, last);
        return;
    }
    if (!last)
        return;
    const bool wholeArray = path.GetWholeArray();
    if (PropertyTypeTable::IsArrayKind(type) && !wholeArray && GetIndex() >= property->GetArrayCount(owner))
        return;
    MakeEntry(pool, parent, property, nullptr, nullptr, wholeArray ? PropertyPathEntry::kWholeArray : GetIndex(),
              true);
}

namespace {

// Replaces the shared target of a reference passed on the way by a private copy.
void InstanceReference(PropertyPathEntry* child, InstancingContext* context, int32_t persistenceMode) {
    const PropertyDescriptor* property = child->property;
    if (!property || property->GetValueType() != kTypeReference)
        return;
    void* address = child->index == kNoIndex ? property->GetRawAddress(child->owner)
                                             : property->GetElementAddress(child->owner, uint32_t(child->index));
    if (!address)
        return;
    HandleContainer* container = static_cast<Reference*>(address)->GetContainer();
    ManagedObject* target = container->Read();
    if (!target || (container->state.load(std::memory_order_acquire) & HandleContainer::kInstanceCopy) != 0)
        return;
    if (target->GetClassDescriptor()->HasFlag(ClassDescriptor::kPathNoInstance))
        return;
    child->value.Build(child->owner, property);
    const Handle instance = context->Instance(target);
    ManagedObject* copy = instance.Get();
    if (!copy)
        return;
    child->candidate = copy;
    child->candidateClass = copy->GetClassDescriptor();
    const int32_t index = child->index == kNoIndex ? PropertyAccessor::kWhole : child->index;
    if (persistenceMode == 0 || (!child->parent->readOnly && persistenceMode != 2)) {
        const Reference value(instance.GetContainer());
        child->value.SetValue(&value, index, true);
        return;
    }
    PersistenceHandle record;
    if (record.Acquire(child->managedOwner, child->value, property->GetTypeInfo(), index, 0, 0, property))
        record.StoreValue(instance);
}

} // namespace

bool PropertyPath::Resolve(void* root, PropertyPathResults* results, InstancingContext* context, uint8_t weak,
                           int32_t persistenceMode) const {
    if (!root)
        return false;
    return Resolve(root, static_cast<Object*>(root)->GetClassDescriptor(), results, context, weak, persistenceMode);
}

bool PropertyPath::Resolve(void* root, const ClassDescriptor* rootClass, PropertyPathResults* results,
                           InstancingContext* context, uint8_t weak, int32_t persistenceMode) const {
    results->m_weak = weak;
    const uint32_t nodeCount = GetNodeCount();
    if (nodeCount == 0 || !root || !rootClass)
        return false;

    PropertyPathEntryPool pool;
    Frontier frontiers[2];
    PropertyPathEntry* rootEntry = pool.Add();
    rootEntry->owner = rootEntry->candidate = root;
    rootEntry->ownerClass = rootEntry->candidateClass = rootClass;
    rootEntry->index = PropertyPathEntry::kWholeArray;
    rootEntry->readOnly = rootClass->HasFlag(ClassDescriptor::kGraphicData) ? 1 : 0;
    frontiers[0].Push(rootEntry);

    uint32_t current = 0;
    for (uint32_t n = 0; n < nodeCount; ++n) {
        const bool last = n + 1 == nodeCount;
        Frontier& from = frontiers[current];
        Frontier& to = frontiers[current ^ 1];
        for (uint32_t e = 0; e < from.GetSize(); ++e) {
            PropertyPathEntry* entry = from[e];
            m_pathNodes[n].Solve(*this, entry, last ? 1 : 0, &pool);
            for (PropertyPathEntry* child : entry->children) {
                if (m_instanceReferences && context && !last)
                    InstanceReference(child, context, persistenceMode);
                to.Push(child);
            }
        }
        from.Reset();
        current ^= 1;
    }

    const Frontier& final = frontiers[current];
    if (final.GetSize() == 0)
        return false;
    results->m_results.Reserve(results->m_results.GetSize() + final.GetSize());
    for (uint32_t e = 0; e < final.GetSize(); ++e) {
        PropertyPathEntry* entry = final[e];
        PropertyPathResult result;
        result.value.Build(entry->owner, entry->property);
        result.property = entry->property;
        result.index = entry->index;
        if ((persistenceMode == 1 && entry->readOnly) || persistenceMode == 2)
            result.record.Acquire(entry->managedOwner, result.value, entry->property->GetTypeInfo(), entry->index,
                                  weak, entry->readOnly ? 0 : 1, entry->property);
        results->Append(result);
    }
    return true;
}

PropertyPathResults::PropertyPathResults(const PropertyPath& path, void* root, InstancingContext* context,
                                         uint8_t weak, int32_t persistenceMode) {
    UseInlineStorage();
    path.Resolve(root, this, context, weak, persistenceMode);
}

PropertyPathResults::PropertyPathResults(const PropertyPath& path, void* root, const ClassDescriptor* rootClass,
                                         InstancingContext* context, uint8_t weak, int32_t persistenceMode) {
    UseInlineStorage();
    path.Resolve(root, rootClass, this, context, weak, persistenceMode);
}

bool PropertyPathResults::Resolve(const PropertyPath& path, void* root, const ClassDescriptor* rootClass,
                                  InstancingContext* context, uint8_t weak, int32_t persistenceMode) {
    return path.Resolve(root, rootClass, this, context, weak, persistenceMode);
}

void PropertyPathResults::UseInlineStorage() { m_results.SetStorage(m_inline, 0, kInlineResults, false, true); }

void PropertyPathResults::Append(const PropertyPathResult& result) {
    const uint32_t size = m_results.GetSize();
    if (size == m_results.GetCapacity() && !m_results.Reserve(m_results.NextCapacity()))
        return;
    new (m_results.GetData() + size) PropertyPathResult(result);
    m_results.ForceSize(size + 1);
}

void PropertyPathResults::Clear() {
    for (PropertyPathResult& result : m_results) {
        result.record.Release();
        result.~PropertyPathResult();
    }
    m_results.ResetSize();
    m_weak = 0;
}

// The array frees heap storage it owns; the inline records are not its own.
PropertyPathResults::~PropertyPathResults() { Clear(); }

bool PropertyPathResults::AllValid() const {
    for (const PropertyPathResult& result : m_results)
        if (result.record.GetRecord() && !result.record.IsValid())
            return false;
    return true;
}

uint32_t PropertyPathResults::StrongHolderCount(uint32_t i) const {
    if (i >= GetCount() || !m_results[i].record.IsValid())
        return 0;
    return m_results[i].record.GetStrongCount();
}

bool PropertyPathResults::IsSoleHolder(uint32_t i) const {
    if (m_weak || i >= GetCount() || !m_results[i].record.IsValid())
        return false;
    uint32_t holders = 0;
    for (const PropertyPathResult& result : m_results)
        if (result.record == m_results[i].record)
            ++holders;
    return holders == m_results[i].record.GetStrongCount();
}
