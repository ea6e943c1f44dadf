#pragma once
// One step of a property path: the property selected in the current object,
// an optional array index and up to two conditions on the candidates. A node
// owns its solver.
//
// The stored operand of a class condition is the class id; the resolved class
// descriptor is kept beside it (a native pointer does not fit the 32-bit word).

#include "engine/object/object.h"

#include <cstdint>

class BinaryReadStream;
class ClassDescriptor;
class ObjectSerializer;
class PropertyPathNodeSolver;

class PropertyPathNode {
    KV_VALUE_CLASS(PropertyPathNode)
public:
    enum NodeCondition : uint32_t {
        NC_NOCONDITION = 0,
        NC_CLASSID = 1,
        NC_OBJECTID = 2,
        NC_AND = 3,
        NC_NOTAND = 4,
        NC_ANDEQUAL = 5,
        NC_EQUAL = 6,
        NC_DIFFERENT = 7,
    };
    static constexpr uint32_t kNodeConditionEnumID = 0xEFC8DA9Eu;
    static constexpr uint16_t kNoIndex = 0xFFFF;

    // Packed word.
    static constexpr uint32_t kIndexMask = 0xFFFF;
    static constexpr uint32_t kConditionShift = 16;
    static constexpr uint32_t kCondition2Shift = 20;
    static constexpr uint32_t kMatchAllConditions = 1u << 24;
    static constexpr uint32_t kAllMatches = 1u << 25;

    PropertyPathNode() = default;
    PropertyPathNode(const PropertyPathNode& other);
    PropertyPathNode& operator=(const PropertyPathNode& other);
    ~PropertyPathNode();

    static const EnumDescriptor* GetNodeConditionEnum();

    // The descriptor copy: into target (a new node when null), pair recorded in
    // the current clone context, solver copied by its own copy operation.
    static PropertyPathNode* Clone(const PropertyPathNode* source, PropertyPathNode* target);
    static void LoadBinary(void* node, BinaryReadStream* stream);
    // Tagged exchange; a class condition's operand is re-resolved after reading.
    static void Serialize(void* node, ObjectSerializer* serializer);
    // Detach hook: the solver's detach.
    void Detach();

    bool IsEqual(const PropertyPathNode& other) const;
    bool IsNotEqual(const PropertyPathNode& other) const { return !IsEqual(other); }

    int32_t GetTargetPropertyID() const { return m_targetPropertyID; }
    void SetTargetPropertyID(int32_t id) { m_targetPropertyID = id; }
    int32_t GetConditionPropertyID() const { return m_conditionPropertyID; }
    void SetConditionPropertyID(int32_t id) { m_conditionPropertyID = id; }
    uint32_t GetConditionData() const { return m_conditionData; }
    // For a class condition the word is the class id and the class is resolved.
    void SetConditionData(uint32_t data);
    const ClassDescriptor* GetConditionClass() const { return m_conditionClass; }
    int32_t GetCondition2PropertyID() const { return m_condition2PropertyID; }
    void SetCondition2PropertyID(int32_t id) { m_condition2PropertyID = id; }
    uint32_t GetCondition2Data() const { return m_condition2Data; }
    void SetCondition2Data(uint32_t data);
    const ClassDescriptor* GetCondition2Class() const { return m_condition2Class; }
    PropertyPathNodeSolver* GetNodeSolver() const { return m_nodeSolver; }
    // Takes ownership; a solver held before is deleted.
    void SetNodeSolver(PropertyPathNodeSolver* solver);

    uint16_t GetIndex() const { return uint16_t(m_packed & kIndexMask); }
    void SetIndex(uint16_t index) { m_packed = (m_packed & ~kIndexMask) | index; }
    bool GetUseIndex() const { return GetIndex() != kNoIndex; }
    void SetUseIndex(bool use) { SetIndex(use ? 0 : kNoIndex); }
    NodeCondition GetCondition() const { return NodeCondition((m_packed >> kConditionShift) & 0xF); }
    // Resolves the class of a class condition from the current operand.
    void SetCondition(NodeCondition condition);
    NodeCondition GetCondition2() const { return NodeCondition((m_packed >> kCondition2Shift) & 0xF); }
    void SetCondition2(NodeCondition condition);
    bool GetMatchAllConditions() const { return (m_packed & kMatchAllConditions) != 0; }
    void SetMatchAllConditions(bool on) { SetBit(kMatchAllConditions, on); }
    bool GetAllMatches() const { return (m_packed & kAllMatches) != 0; }
    void SetAllMatches(bool on) { SetBit(kAllMatches, on); }
    uint32_t GetPackedWord() const { return m_packed; }

    // Reflection accessors of the storage-less UseIndex member.
    static void GetUseIndexValue(const Object* node, void* value);
    static void SetUseIndexValue(Object* node, const void* value);

    // Resolution (defined with the path resolution).
    bool TestConditions(const void* candidate, const ClassDescriptor* candidateClass) const;
    static bool TestCondition(const void* candidate, const ClassDescriptor* candidateClass, NodeCondition condition,
                              uint32_t operand, const ClassDescriptor* operandClass, int32_t testedPropertyID);
    void Solve(const class PropertyPath& path, struct PropertyPathEntry* parent, uint8_t lastNode,
               class PropertyPathEntryPool* pool) const;

    int32_t m_targetPropertyID = 0;
    int32_t m_conditionPropertyID = 0;
    uint32_t m_conditionData = 0;
    int32_t m_condition2PropertyID = 0;
    uint32_t m_condition2Data = 0;
    PropertyPathNodeSolver* m_nodeSolver = nullptr;
    uint32_t m_packed = kNoIndex | kMatchAllConditions;
    const ClassDescriptor* m_conditionClass = nullptr;
    const ClassDescriptor* m_condition2Class = nullptr;

private:
    void SetBit(uint32_t bit, bool on) { m_packed = on ? (m_packed | bit) : (m_packed & ~bit); }
    void CopyFrom(const PropertyPathNode& other);
    void DeleteSolver();
};
