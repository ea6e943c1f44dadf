#include "engine/persistence/propertypathnode.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/serialization/objectserializer.h"
#include "engine/fastload/ownedobjectreader.h"
#include "engine/persistence/propertypathnodesolver.h"
#include "kestle/memory/memalloc.h"

#include <cstddef>

namespace {

constexpr EnumValue kNodeConditionValues[] = {
    {"NC_NOCONDITION", 0, Crc32::HashStringConst("NC_NOCONDITION")},
    {"NC_CLASSID", 1, Crc32::HashStringConst("NC_CLASSID")},
    {"NC_OBJECTID", 2, Crc32::HashStringConst("NC_OBJECTID")},
    {"NC_AND", 3, Crc32::HashStringConst("NC_AND")},
    {"NC_NOTAND", 4, Crc32::HashStringConst("NC_NOTAND")},
    {"NC_ANDEQUAL", 5, Crc32::HashStringConst("NC_ANDEQUAL")},
    {"NC_EQUAL", 6, Crc32::HashStringConst("NC_EQUAL")},
    {"NC_DIFFERENT", 7, Crc32::HashStringConst("NC_DIFFERENT")},
};
constexpr EnumDescriptor kNodeConditionEnum = {kNodeConditionValues, 8, PropertyPathNode::kNodeConditionEnumID,
                                               "PropertyPathNode::NodeCondition"};

// Bit-field unit code 2: a 4-byte storage word.
constexpr uint32_t kWordUnit = 2;
constexpr uint32_t kPackedOffset = offsetof(PropertyPathNode, m_packed);

constexpr uint32_t BitLocation(uint32_t bit) { return PropertyDescriptor::MakeLocation(kPackedOffset) | (bit << 5); }

PropertyDescriptor g_nodeProperties[] = {
    {PropertyDescriptor::kSaved, 0x41B24805u, 0, PropertyDescriptor::MakeTypeWord(kTypeU16),
     PropertyDescriptor::MakeLocation(kPackedOffset), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0x3F270AE0u, PropertyPathNode::kNodeConditionEnumID,
     PropertyDescriptor::MakeBitFieldTypeWord(kTypeEnum, 4, kWordUnit), BitLocation(16), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0xBAE07B7Fu, PropertyPathNode::kNodeConditionEnumID,
     PropertyDescriptor::MakeBitFieldTypeWord(kTypeEnum, 4, kWordUnit), BitLocation(20), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0x72D2A2C7u, 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, kWordUnit),
     BitLocation(24), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0x2D6C2692u, 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, kWordUnit),
     BitLocation(25), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0x3B23F78Au, 0, PropertyDescriptor::MakeTypeWord(kTypeS32),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPathNode, m_targetPropertyID)), nullptr, nullptr, 0},
    {PropertyDescriptor::kNoStorage | PropertyDescriptor::kHasGetter | PropertyDescriptor::kHasSetter, 0x7ACDC98Cu,
     0, PropertyDescriptor::MakeTypeWord(kTypeBool), 0, &PropertyPathNode::GetUseIndexValue,
     &PropertyPathNode::SetUseIndexValue, 0},
    {PropertyDescriptor::kSaved, 0x5A6066DDu, 0, PropertyDescriptor::MakeTypeWord(kTypeS32),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPathNode, m_conditionPropertyID)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0xBA8A07EBu, 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPathNode, m_conditionData)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0x2755E954u, 0, PropertyDescriptor::MakeTypeWord(kTypeS32),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPathNode, m_condition2PropertyID)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0x13F3C258u, 0, PropertyDescriptor::MakeTypeWord(kTypeU32),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPathNode, m_condition2Data)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kOwnsPointer, 0x7B79957Du, 0x45CABF31u,
     PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPathNode, m_nodeSolver)), nullptr, nullptr, 0},
};

void* CloneNode(const void* source, void* destination) {
    return PropertyPathNode::Clone(static_cast<const PropertyPathNode*>(source),
                                   static_cast<PropertyPathNode*>(destination));
}

void DetachNode(void* node) { static_cast<PropertyPathNode*>(node)->Detach(); }

constexpr ClassDescriptor DescribeNode() {
    ClassDescriptor d = Engine::DescribeValueClass<PropertyPathNode>(
        "PropertyPathNode", ClassDescriptor::kNoIdentity, g_nodeProperties,
        sizeof(g_nodeProperties) / sizeof(g_nodeProperties[0]));
    d.enums = &kNodeConditionEnum;
    d.enumCount = 1;
    d.clone = &CloneNode;
    d.loadBinary = &PropertyPathNode::LoadBinary;
    d.serialize = &PropertyPathNode::Serialize;
    d.detach = &DetachNode;
    return d;
}

const ClassDescriptor* ResolveClass(uint32_t classID) {
    return classID != 0 ? ClassManager::FindClass(classID) : nullptr;
}

} // namespace

constinit ClassDescriptor PropertyPathNode::s_classDescriptor = DescribeNode();

void PropertyPathNode::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

const EnumDescriptor* PropertyPathNode::GetNodeConditionEnum() { return &kNodeConditionEnum; }

PropertyPathNode::PropertyPathNode(const PropertyPathNode& other) { CopyFrom(other); }

PropertyPathNode& PropertyPathNode::operator=(const PropertyPathNode& other) {
    if (this != &other)
        CopyFrom(other);
    return *this;
}

PropertyPathNode::~PropertyPathNode() { DeleteSolver(); }

void PropertyPathNode::DeleteSolver() {
    if (m_nodeSolver) {
        PropertyPathNodeSolver* solver = m_nodeSolver;
        m_nodeSolver = nullptr;
        Object* object = solver;
        object->~Object();
        System::Memory::FreeObjectStorageAuto(object);
    }
}

void PropertyPathNode::CopyFrom(const PropertyPathNode& other) {
    m_targetPropertyID = other.m_targetPropertyID;
    m_conditionPropertyID = other.m_conditionPropertyID;
    m_conditionData = other.m_conditionData;
    m_condition2PropertyID = other.m_condition2PropertyID;
    m_condition2Data = other.m_condition2Data;
    m_conditionClass = other.m_conditionClass;
    m_condition2Class = other.m_condition2Class;
    DeleteSolver();
    if (other.m_nodeSolver)
        m_nodeSolver = static_cast<PropertyPathNodeSolver*>(other.m_nodeSolver->Clone(nullptr));
    m_packed = other.m_packed;
}

PropertyPathNode* PropertyPathNode::Clone(const PropertyPathNode* source, PropertyPathNode* target) {
    if (!target) {
        void* memory = Engine::AllocateObjectStorage(sizeof(PropertyPathNode), alignof(PropertyPathNode));
        if (!memory)
            return nullptr;
        target = new (memory) PropertyPathNode();
    }
    Engine::Initializer::RecordPointer(source, target);
    *target = *source;
    return target;
}

void PropertyPathNode::Detach() {
    if (m_nodeSolver)
        m_nodeSolver->Detach();
}

void PropertyPathNode::SetNodeSolver(PropertyPathNodeSolver* solver) {
    if (solver == m_nodeSolver)
        return;
    DeleteSolver();
    m_nodeSolver = solver;
}

void PropertyPathNode::SetConditionData(uint32_t data) {
    m_conditionData = data;
    m_conditionClass = GetCondition() == NC_CLASSID ? ResolveClass(data) : nullptr;
}

void PropertyPathNode::SetCondition2Data(uint32_t data) {
    m_condition2Data = data;
    m_condition2Class = GetCondition2() == NC_CLASSID ? ResolveClass(data) : nullptr;
}

void PropertyPathNode::SetCondition(NodeCondition condition) {
    m_packed = (m_packed & ~(0xFu << kConditionShift)) | ((uint32_t(condition) & 0xF) << kConditionShift);
    SetConditionData(m_conditionData);
}

void PropertyPathNode::SetCondition2(NodeCondition condition) {
    m_packed = (m_packed & ~(0xFu << kCondition2Shift)) | ((uint32_t(condition) & 0xF) << kCondition2Shift);
    SetCondition2Data(m_condition2Data);
}

void PropertyPathNode::GetUseIndexValue(const Object* node, void* value) {
    *static_cast<bool*>(value) = reinterpret_cast<const PropertyPathNode*>(node)->GetUseIndex();
}

void PropertyPathNode::SetUseIndexValue(Object* node, const void* value) {
    reinterpret_cast<PropertyPathNode*>(node)->SetUseIndex(*static_cast<const bool*>(value));
}

bool PropertyPathNode::IsEqual(const PropertyPathNode& other) const {
    return m_targetPropertyID == other.m_targetPropertyID && GetIndex() == other.GetIndex() &&
           GetCondition() == other.GetCondition() && GetAllMatches() == other.GetAllMatches() &&
           m_conditionPropertyID == other.m_conditionPropertyID && m_conditionData == other.m_conditionData;
}

void PropertyPathNode::LoadBinary(void* object, BinaryReadStream* readStream) {
    auto* node = static_cast<PropertyPathNode*>(object);
    auto* stream = static_cast<BinaryStream*>(readStream);
    int32_t words[5];
    if (!stream->ReadFixed(words, sizeof(words)))
        return;
    node->m_targetPropertyID = words[0];
    node->m_conditionPropertyID = words[1];
    node->m_conditionData = uint32_t(words[2]);
    node->m_condition2PropertyID = words[3];
    node->m_condition2Data = uint32_t(words[4]);

    Object* solver = nullptr;
    if (!Engine::ReadOwnedObject(stream, PropertyPathNodeSolver::GetStaticClassDescriptor(), &solver))
        return;
    node->SetNodeSolver(static_cast<PropertyPathNodeSolver*>(solver));

    // uint16 index, int32 condition, int32 condition 2, two flag bytes.
    uint8_t tail[12];
    if (!stream->ReadFixed(tail, sizeof(tail)))
        return;
    const uint32_t index = uint32_t(tail[0]) | uint32_t(tail[1]) << 8;
    const uint32_t condition = tail[2] & 0xFu;
    const uint32_t condition2 = tail[6] & 0xFu;
    node->m_packed = index | condition << kConditionShift | condition2 << kCondition2Shift |
                     ((tail[10] & 1u) ? kMatchAllConditions : 0) | ((tail[11] & 1u) ? kAllMatches : 0);
    node->SetConditionData(node->m_conditionData);
    node->SetCondition2Data(node->m_condition2Data);
}

void PropertyPathNode::Serialize(void* object, ObjectSerializer* serializer) {
    auto* node = static_cast<PropertyPathNode*>(object);
    serializer->SetCurrentObject(node);
    if (!serializer->IsReading())
        serializer->BeginObject("PropertyPathNode", nullptr, kClassID, 0, 0);
    // The five words, the solver, then the packed fields; UseIndex is derived.
    constexpr uint32_t kOrder[] = {5, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4};
    for (uint32_t i : kOrder)
        serializer->MemberProperty(node, &g_nodeProperties[i]);
    serializer->EndObject();
    if (serializer->IsReading()) {
        node->SetConditionData(node->m_conditionData);
        node->SetCondition2Data(node->m_condition2Data);
    }
}
