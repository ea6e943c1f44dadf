#pragma once
// A chain of nodes naming values inside an object graph. Paths are data: they
// are members of reflected classes, stored and copied with them, or built in
// code by appending nodes or parsing their text form:
//   Name.Name[12].Name[Class(ClassName)]

#include "engine/persistence/propertypathnode.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class BinaryReadStream;
class ClassDescriptor;
class InstancingContext;
class ObjectSerializer;
class PropertyPathResults;

class PropertyPath {
    KV_VALUE_CLASS(PropertyPath)
public:
    static constexpr uint32_t kMaxNameLength = 255;

    PropertyPath();
    explicit PropertyPath(const char* text);
    PropertyPath(const PropertyPath& other);
    PropertyPath& operator=(const PropertyPath& other);
    ~PropertyPath();

    void AddNode(int32_t targetPropertyID, PropertyPathNode::NodeCondition condition, uint32_t operand,
                 bool allMatches);
    // False on an empty name or a malformed class bracket; the path is then empty.
    bool Parse(const char* text);

    static PropertyPath* Clone(const PropertyPath* source, PropertyPath* target);
    static void LoadBinary(void* path, BinaryReadStream* stream);
    // Tagged exchange. A read that fails leaves the path as it was.
    static void Serialize(void* path, ObjectSerializer* serializer);
    void Detach();

    // InstanceReferences, node count and nodes pair by pair; WholeArray is not compared.
    bool IsEqual(const PropertyPath& other) const;

    uint32_t GetNodeCount() const { return m_pathNodes.GetSize(); }
    PropertyPathNode& GetNode(uint32_t index) const { return m_pathNodes[index]; }
    const SmallArray<PropertyPathNode>& GetNodes() const { return m_pathNodes; }
    bool GetInstanceReferences() const { return m_instanceReferences != 0; }
    void SetInstanceReferences(bool on) { m_instanceReferences = on ? 1 : 0; }
    bool GetWholeArray() const { return m_wholeArray != 0; }
    void SetWholeArray(bool on) { m_wholeArray = on ? 1 : 0; }

    // True when at least one result was appended. Persistence mode 0 requests no
    // records, 1 only for read-only data, 2 for every result.
    bool Resolve(void* root, PropertyPathResults* results, InstancingContext* context, uint8_t weak,
                 int32_t persistenceMode) const;
    bool Resolve(void* root, const ClassDescriptor* rootClass, PropertyPathResults* results,
                 InstancingContext* context, uint8_t weak, int32_t persistenceMode) const;

    SmallArray<PropertyPathNode> m_pathNodes;
    uint8_t m_instanceReferences = 0;
    uint8_t m_wholeArray = 0;

private:
    // Count 0 keeping the storage (nodes destroyed).
    void Empty();
    bool Grow();
    bool ResizeNodes(uint32_t count);
};
