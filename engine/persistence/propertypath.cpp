#include "engine/persistence/propertypath.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/serialization/objectserializer.h"
#include "engine/object/propertyarrayaccessor.h"
#include "engine/serialization/serializerbackend.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Load-block flags that keep the nodes out of the block.
constexpr uint32_t kBinaryNotFromBlock = PropertyDescriptor::kNotFromBlock | PropertyDescriptor::kNotFromBlockBinary;

PropertyDescriptor g_pathProperties[] = {
    {PropertyDescriptor::kSaved, 0x6E445117u, PropertyPathNode::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObject),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPath, m_pathNodes)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0xDA663376u, 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPath, m_instanceReferences)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, 0xE4F2EA3Au, 0, PropertyDescriptor::MakeTypeWord(kTypeBool),
     PropertyDescriptor::MakeLocation(offsetof(PropertyPath, m_wholeArray)), nullptr, nullptr, 0},
};

void* ClonePath(const void* source, void* destination) {
    return PropertyPath::Clone(static_cast<const PropertyPath*>(source), static_cast<PropertyPath*>(destination));
}

void DetachPath(void* path) { static_cast<PropertyPath*>(path)->Detach(); }

constexpr ClassDescriptor DescribePath() {
    ClassDescriptor d = Engine::DescribeValueClass<PropertyPath>(
        "PropertyPath", ClassDescriptor::kNoIdentity, g_pathProperties,
        sizeof(g_pathProperties) / sizeof(g_pathProperties[0]));
    d.clone = &ClonePath;
    d.loadBinary = &PropertyPath::LoadBinary;
    d.serialize = &PropertyPath::Serialize;
    d.detach = &DetachPath;
    return d;
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The longest run of name characters, at most 255 of them; the length read.
uint32_t ReadToken(const char*& cursor, char* token) {
    uint32_t length = 0;
    while (IsNameCharacter(*cursor) && length < PropertyPath::kMaxNameLength)
        token[length++] = *cursor++;
    token[length] = 0;
    return length;
}

bool IsDigits(const char* text) {
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

} // namespace

constinit ClassDescriptor PropertyPath::s_classDescriptor = DescribePath();

void PropertyPath::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

PropertyPath::PropertyPath() { m_pathNodes.SetKeepOrder(true); }

PropertyPath::PropertyPath(const char* text) : PropertyPath() { Parse(text); }

PropertyPath::PropertyPath(const PropertyPath& other) : PropertyPath() { *this = other; }

PropertyPath& PropertyPath::operator=(const PropertyPath& other) {
    if (this == &other)
        return *this;
    if (!ResizeNodes(other.GetNodeCount()))
        return *this;
    for (uint32_t i = 0; i < other.GetNodeCount(); ++i)
        m_pathNodes[i] = other.m_pathNodes[i];
    m_instanceReferences = other.m_instanceReferences;
    m_wholeArray = other.m_wholeArray;
    return *this;
}

PropertyPath::~PropertyPath() {
    m_pathNodes.DestroyAll();
}

void PropertyPath::Empty() {
    for (uint32_t i = 0; i < m_pathNodes.GetSize(); ++i)
        m_pathNodes[i].~PropertyPathNode();
    m_pathNodes.ResetSize();
}

bool PropertyPath::ResizeNodes(uint32_t count) {
    const uint32_t old = m_pathNodes.GetSize();
    if (count < old) {
        for (uint32_t i = count; i < old; ++i)
            m_pathNodes[i].~PropertyPathNode();
        m_pathNodes.ForceSize(count);
        return true;
    }
    if (count > m_pathNodes.GetCapacity() && !m_pathNodes.Reserve(count))
        return false;
    for (uint32_t i = old; i < count; ++i)
        new (m_pathNodes.GetData() + i) PropertyPathNode();
    m_pathNodes.ForceSize(count);
    return true;
}

bool PropertyPath::Grow() {
    const uint32_t size = m_pathNodes.GetSize();
    if (size == m_pathNodes.GetCapacity() && !m_pathNodes.Reserve(m_pathNodes.NextCapacity()))
        return false;
    return ResizeNodes(size + 1);
}

void PropertyPath::AddNode(int32_t targetPropertyID, PropertyPathNode::NodeCondition condition, uint32_t operand,
                           bool allMatches) {
    if (!Grow())
        return;
    PropertyPathNode& node = m_pathNodes[m_pathNodes.GetSize() - 1];
    node.m_packed = (node.m_packed & ~(0xFu << PropertyPathNode::kConditionShift)) |
                    ((uint32_t(condition) & 0xF) << PropertyPathNode::kConditionShift);
    node.SetAllMatches(allMatches);
    node.SetConditionData(operand);
    node.m_targetPropertyID = targetPropertyID;
}

bool PropertyPath::Parse(const char* text) {
    Empty();
    if (!text)
        return true;
    char token[kMaxNameLength + 1];
    const char* cursor = text;
    while (*cursor) {
        if (ReadToken(cursor, token) == 0) {
            Empty();
            return false;
        }
        PropertyPathNode node;
        node.m_targetPropertyID = int32_t(Engine::StringToID(token));
        if (*cursor == '.') {
            ++cursor;
        } else if (*cursor == '[') {
            ++cursor;
            ReadToken(cursor, token);
            if (token[0] != 0 && IsDigits(token)) {
                uint32_t value = 0;
                for (const char* digit = token; *digit; ++digit)
                    value = value * 10 + uint32_t(*digit - '0');
                node.SetIndex(uint16_t(value));
            } else if (std::strcmp(token, "Class") == 0) {
                if (*cursor != '(') {
                    Empty();
                    return false;
                }
                ++cursor;
                if (ReadToken(cursor, token) == 0 || *cursor != ')') {
                    Empty();
                    return false;
                }
                ++cursor;
                node.SetCondition(PropertyPathNode::NC_CLASSID);
                node.SetConditionData(Engine::StringToID(token));
            } else {
                // Neither an index nor a class: a malformed bracket.
                Empty();
                return false;
            }
            if (*cursor != ']') {
                Empty();
                return false;
            }
            ++cursor;
            if (*cursor == '.')
                ++cursor;
        }
        if (!Grow()) {
            Empty();
            return false;
        }
        m_pathNodes[m_pathNodes.GetSize() - 1] = node;
    }
    return true;
}

PropertyPath* PropertyPath::Clone(const PropertyPath* source, PropertyPath* target) {
    if (!target) {
        void* memory = Engine::AllocateObjectStorage(sizeof(PropertyPath), alignof(PropertyPath));
        if (!memory)
            return nullptr;
        target = new (memory) PropertyPath();
    }
    Engine::Initializer::RecordPointer(source, target);
    if (source == target || !target->ResizeNodes(source->GetNodeCount()))
        return target;
    for (uint32_t i = 0; i < source->GetNodeCount(); ++i)
        PropertyPathNode::Clone(&source->m_pathNodes[i], &target->m_pathNodes[i]);
    target->m_instanceReferences = source->m_instanceReferences;
    target->m_wholeArray = source->m_wholeArray;
    return target;
}

void PropertyPath::Detach() {
    for (uint32_t i = 0; i < m_pathNodes.GetSize(); ++i)
        m_pathNodes[i].Detach();
}

bool PropertyPath::IsEqual(const PropertyPath& other) const {
    if (m_instanceReferences != other.m_instanceReferences || GetNodeCount() != other.GetNodeCount())
        return false;
    for (uint32_t i = 0; i < GetNodeCount(); ++i)
        if (m_pathNodes[i].IsNotEqual(other.m_pathNodes[i]))
            return false;
    return true;
}

void PropertyPath::LoadBinary(void* object, BinaryReadStream* readStream) {
    auto* path = static_cast<PropertyPath*>(object);
    auto* stream = static_cast<BinaryStream*>(readStream);
    int32_t count = 0;
    if (!stream->ReadValue(count))
        return;
    if (count < 0 || uint32_t(count) > SmallArray<void>::kMaxElements) {
        stream->MarkFailed();
        return;
    }
    path->Empty();
    const uint32_t n = uint32_t(count);
    if (n != 0 && stream->GetLoadBlock() && (g_pathProperties[0].flags & kBinaryNotFromBlock) == 0) {
        void* block = stream->GetLoadBlock()->Allocate(uint32_t(n * sizeof(PropertyPathNode)),
                                                       alignof(PropertyPathNode));
        if (block)
            path->m_pathNodes.SetStorage(block, 0, n, false, true);
    }
    if (!path->ResizeNodes(n)) {
        stream->MarkFailed();
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Each node is an embedded object: id and class id, then its body.
        if (!stream->ReadTypedObject(
                [](void* node, BinaryStream* nodeStream) { PropertyPathNode::LoadBinary(node, nodeStream); },
                &path->m_pathNodes[i]))
            return;
    }
    uint8_t flags[2];
    if (!stream->ReadFixed(flags, sizeof(flags)))
        return;
    path->m_instanceReferences = flags[0];
    path->m_wholeArray = flags[1];
}

void PropertyPath::Serialize(void* object, ObjectSerializer* serializer) {
    auto* path = static_cast<PropertyPath*>(object);
    const bool reading = serializer->IsReading();
    // Reading fills a staged path that replaces this one only when the whole read succeeded.
    PropertyPath staged;
    PropertyPath* target = reading ? &staged : path;
    serializer->SetCurrentObject(target);
    if (!reading)
        serializer->BeginObject("PropertyPath", nullptr, kClassID, 0, 0);
    const PropertyDescriptor* nodes = &g_pathProperties[0];
    uint32_t count = target->GetNodeCount();
    if (serializer->BeginArray(ArrayRef{&target->m_pathNodes, true}, &count, nodes)) {
        if (reading) {
            if (count > SmallArray<void>::kMaxElements) {
                serializer->GetBackend()->SetFailed();
                count = 0;
            }
            const SerializerObjectState& state = serializer->GetState();
            if (count != 0 && state.loadBlockAllocator && (state.flags & ObjectSerializer::kFromLoadBlock) &&
                !(nodes->flags & PropertyDescriptor::kNotFromBlock)) {
                void* block = state.loadBlockAllocator->Allocate(uint32_t(count * sizeof(PropertyPathNode)),
                                                                 alignof(PropertyPathNode));
                if (block)
                    target->m_pathNodes.SetStorage(block, 0, count, false, true);
            }
            if (!target->ResizeNodes(count)) {
                serializer->GetBackend()->SetFailed();
                count = 0;
            }
        }
        for (uint32_t i = 0; i < count && !serializer->Failed(); ++i)
            serializer->EmbeddedValueProperty(&target->m_pathNodes[i], nodes, &PropertyPathNode::Serialize);
        serializer->EndArray();
    }
    serializer->SetCurrentObject(target);
    serializer->MemberProperty(target, &g_pathProperties[1]);
    serializer->MemberProperty(target, &g_pathProperties[2]);
    serializer->EndObject();
    if (reading && !serializer->Failed()) {
        path->m_pathNodes.Swap(staged.m_pathNodes);
        path->m_instanceReferences = staged.m_instanceReferences;
        path->m_wholeArray = staged.m_wholeArray;
    }
}
