// Tagged serializer: arrays kept as placeholders, mode 3 reference arrays, the
// profiling scopes and current-object name around whole objects, and the rule
// that keeps rigid bodies read over an object of another class.

#include "engine/serialization/serializertesting.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/genericobject.h"
#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmanager.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/containers/bigarray.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/memoryinterface.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace SerializerTesting;

class ArItem : public ManagedObject {
    KV_REFLECTED_CLASS(ArItem)
public:
    uint32_t value = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// Static arrays of inline objects and of numbers, and a dynamic array of owned pointers.
class ArStatics : public ManagedObject {
    KV_REFLECTED_CLASS(ArStatics)
public:
    ArItem items[2];
    uint16_t fixed[3] = {0, 0, 0};
    BigArray<Object*> owned;
    ~ArStatics() override {
        for (Object* o : owned)
            Object::Delete(o);
    }
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// Carries its pointer arrays as dynamic properties.
class ArBag : public ManagedObject {
    KV_REFLECTED_CLASS(ArBag)
public:
    uint32_t tag = 0;
    DynamicPropertiesSet extras;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s, &extras); }
};

class ArRefs : public ManagedObject {
    KV_REFLECTED_CLASS(ArRefs)
public:
    BigArray<Reference> refs;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// Links by pointer (by id and inline) and by reference.
class ArLinks : public ManagedObject {
    KV_REFLECTED_CLASS(ArLinks)
public:
    Object* peer = nullptr;
    Object* own = nullptr;
    Reference shared;
    ~ArLinks() override { Object::Delete(own); }
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// Of a tool class (class flag 0x1000).
class ArTool : public ManagedObject {
    KV_REFLECTED_CLASS(ArTool)
public:
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// Records the current-object name and root while it is read.
class ArProbe : public ManagedObject {
public:
    std::string nameBefore, nameAfter;
    Object* rootBefore = nullptr;
    Object* rootAfter = nullptr;
    template <typename T>
    void Probe(T* self, ObjectSerializer* s) {
        if (s->IsReading()) {
            nameBefore = ObjectSerializer::GetCurrentObjectName();
            rootBefore = ObjectSerializer::GetCurrentRootObject();
        }
        ExchangeMembers(self, s);
        if (s->IsReading()) {
            nameAfter = ObjectSerializer::GetCurrentObjectName();
            rootAfter = ObjectSerializer::GetCurrentRootObject();
        }
    }
};

class ArInner : public ArProbe {
    KV_REFLECTED_CLASS(ArInner)
public:
    uint32_t value = 0;
    void Serialize(ObjectSerializer* s) override { Probe(this, s); }
};

// A data class holding an inner object inline.
class ArOuter : public ArProbe {
    KV_REFLECTED_CLASS(ArOuter)
public:
    Object* inner = nullptr;
    uint32_t value = 0;
    ~ArOuter() override { Object::Delete(inner); }
    void Serialize(ObjectSerializer* s) override { Probe(this, s); }
};

// Registered under the rigid-body class name, a class derived from it, and two ordinary classes.
class ArBody : public ManagedObject {
    KV_REFLECTED_CLASS_ID(ArBody, Crc32::HashStringConst("RigidBodyComponent"))
public:
    uint32_t mass = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

class ArBodyPart : public ArBody {
    KV_REFLECTED_CLASS(ArBodyPart)
public:
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

class ArPlain : public ManagedObject {
    KV_REFLECTED_CLASS(ArPlain)
public:
    uint32_t mass = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

class ArSlot : public ManagedObject {
    KV_REFLECTED_CLASS(ArSlot)
public:
    uint32_t spare = 0;
    uint32_t mass = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

PropertyDescriptor g_item[] = {{kSaved, P("value"), 0, W(kTypeU32), L(offsetof(ArItem, value)), nullptr, nullptr, 0}};
PropertyDescriptor g_statics[] = {
    {kSaved, P("items"), ArItem::kClassID, W(kTypeStaticArray, kTypeObject, 2), L(offsetof(ArStatics, items)),
     nullptr, nullptr, 0},
    {kSaved, P("fixed"), 0, W(kTypeStaticArray, kTypeU16, 3), L(offsetof(ArStatics, fixed)), nullptr, nullptr, 0},
    {kOwned, P("owned"), ArItem::kClassID, W(kTypeBigArray, kTypeObjectPtr), L(offsetof(ArStatics, owned)), nullptr,
     nullptr, 0},
};
PropertyDescriptor g_bag[] = {{kSaved, P("tag"), 0, W(kTypeU32), L(offsetof(ArBag, tag)), nullptr, nullptr, 0}};
PropertyDescriptor g_refs[] = {{kSaved, P("refs"), ManagedObject::kClassID, W(kTypeBigArray, kTypeReference),
                                L(offsetof(ArRefs, refs)), nullptr, nullptr, 0}};
PropertyDescriptor g_links[] = {
    {kSaved, P("peer"), ArItem::kClassID, W(kTypeObjectPtr), L(offsetof(ArLinks, peer)), nullptr, nullptr, 0},
    {kOwned, P("own"), ArItem::kClassID, W(kTypeObjectPtr), L(offsetof(ArLinks, own)), nullptr, nullptr, 0},
    {kSaved, P("shared"), ArItem::kClassID, W(kTypeReference), L(offsetof(ArLinks, shared)), nullptr, nullptr, 0},
};
PropertyDescriptor g_arInner[] = {{kSaved, P("value"), 0, W(kTypeU32), L(offsetof(ArInner, value)), nullptr, nullptr, 0}};
PropertyDescriptor g_outer[] = {
    {kOwned, P("inner"), ArInner::kClassID, W(kTypeObjectPtr), L(offsetof(ArOuter, inner)), nullptr, nullptr, 0},
    {kSaved, P("value"), 0, W(kTypeU32), L(offsetof(ArOuter, value)), nullptr, nullptr, 0},
};
PropertyDescriptor g_body[] = {{kSaved, P("mass"), 0, W(kTypeU32), L(offsetof(ArBody, mass)), nullptr, nullptr, 0}};
PropertyDescriptor g_plain[] = {{kSaved, P("mass"), 0, W(kTypeU32), L(offsetof(ArPlain, mass)), nullptr, nullptr, 0}};
PropertyDescriptor g_slot[] = {
    {kSaved, P("spare"), 0, W(kTypeU32), L(offsetof(ArSlot, spare)), nullptr, nullptr, 0},
    {kSaved, P("mass"), 0, W(kTypeU32), L(offsetof(ArSlot, mass)), nullptr, nullptr, 0},
};

} // namespace

#pragma GCC diagnostic pop

constinit ClassDescriptor ArItem::s_classDescriptor =
    Engine::DescribeClass<ArItem>("ArItem", ManagedObject::kClassID, 0, g_item, 1);
constinit ClassDescriptor ArStatics::s_classDescriptor =
    Engine::DescribeClass<ArStatics>("ArStatics", ManagedObject::kClassID, 0, g_statics, 3);
constinit ClassDescriptor ArBag::s_classDescriptor =
    Engine::DescribeClass<ArBag>("ArBag", ManagedObject::kClassID, 0, g_bag, 1);
constinit ClassDescriptor ArRefs::s_classDescriptor =
    Engine::DescribeClass<ArRefs>("ArRefs", ManagedObject::kClassID, 0, g_refs, 1);
constinit ClassDescriptor ArLinks::s_classDescriptor =
    Engine::DescribeClass<ArLinks>("ArLinks", ManagedObject::kClassID, 0, g_links, 3);
constinit ClassDescriptor ArTool::s_classDescriptor =
    Engine::DescribeClass<ArTool>("ArTool", ManagedObject::kClassID, ClassDescriptor::kToolClass);
constinit ClassDescriptor ArInner::s_classDescriptor =
    Engine::DescribeClass<ArInner>("ArInner", ManagedObject::kClassID, 0, g_arInner, 1);
constinit ClassDescriptor ArOuter::s_classDescriptor =
    Engine::DescribeClass<ArOuter>("ArOuter", ManagedObject::kClassID, ClassDescriptor::kDataObject, g_outer, 2);
constinit ClassDescriptor ArBody::s_classDescriptor =
    Engine::DescribeClass<ArBody>("RigidBodyComponent", ManagedObject::kClassID, 0, g_body, 1);
constinit ClassDescriptor ArBodyPart::s_classDescriptor =
    Engine::DescribeClass<ArBodyPart>("ArBodyPart", ArBody::kClassID, 0, g_body, 1);
constinit ClassDescriptor ArPlain::s_classDescriptor =
    Engine::DescribeClass<ArPlain>("ArPlain", ManagedObject::kClassID, 0, g_plain, 1);
constinit ClassDescriptor ArSlot::s_classDescriptor =
    Engine::DescribeClass<ArSlot>("ArSlot", ManagedObject::kClassID, 0, g_slot, 2);
void ArItem::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArStatics::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArBag::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArRefs::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArLinks::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArTool::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArInner::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArOuter::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArBody::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArBodyPart::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArPlain::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ArSlot::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

// Stands for a class this program does not have.
constexpr ClassID kUnknownClass = 0xDEADBEEFu;

class SerializerArrays : public ::testing::Test {
protected:
    void SetUp() override {
        // Parents before children.
        StartObjectModel({&ArItem::RegisterClass, &ArStatics::RegisterClass, &ArBag::RegisterClass,
                          &ArRefs::RegisterClass, &ArTool::RegisterClass, &ArLinks::RegisterClass,
                          &ArInner::RegisterClass, &ArOuter::RegisterClass, &ArPlain::RegisterClass,
                          &ArSlot::RegisterClass});
    }
    void TearDown() override { StopObjectModel(); }

    static std::vector<uint8_t> Write(Object* object, int32_t mode = 0) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObject(object, &bytes, {.mode = mode}));
        return bytes;
    }

    // Reads one stream into the slot; false when the stream was refused. Every
    // node must be closed and every byte used.
    static bool Read(const std::vector<uint8_t>& bytes, Object** slot, int32_t mode = 0) {
        StreamReader reader(bytes, {.mode = mode});
        const bool ok = reader.ReadObject(slot);
        if (ok) {
            EXPECT_EQ(reader.backend->GetDepth(), 0u);
            EXPECT_TRUE(reader.stream->IsEmpty());
        }
        return ok;
    }

    // Reads the stream's object into a new GenericObject.
    static GenericObject* ReadGeneric(const std::vector<uint8_t>& bytes) {
        StreamReader reader(bytes);
        Object* slot = nullptr;
        reader.serializer.BeginStream(nullptr);
        EXPECT_TRUE(reader.serializer.ReadGenericObject(&slot, true, true));
        EXPECT_FALSE(reader.serializer.Failed());
        EXPECT_EQ(reader.backend->GetDepth(), 0u);
        EXPECT_TRUE(reader.stream->IsEmpty());
        return static_cast<GenericObject*>(slot);
    }
};

uint32_t StoredValue(const GenericObject& placeholder, const char* name) {
    const void* value = placeholder.properties.GetValue(P(name));
    return value ? *static_cast<const uint32_t*>(value) : 0xFFFFFFFFu;
}

} // namespace

TEST_F(SerializerArrays, StaticAndPointerArraysOfAGenericObjectBecomeDynamicArrays) {
    ArStatics* original = MakeObject<ArStatics>(0x9B00);
    original->items[0].value = 71;
    original->items[1].value = 72;
    original->fixed[0] = 5;
    original->fixed[1] = 6;
    original->fixed[2] = 7;
    for (uint32_t v : {81u, 82u, 83u}) {
        ArItem* item = MakeObject<ArItem>(0);
        item->value = v;
        original->owned.PushBack(item);
    }
    const std::vector<uint8_t> bytes = Write(original);
    Object::Delete(original);

    GenericObject* generic = ReadGeneric(bytes);
    ASSERT_NE(generic, nullptr);
    struct Case {
        const char* name;
        uint32_t element;
        bool placeholders;
        uint32_t count;
    } cases[] = {
        {"items", kTypeObject, true, 2},
        {"fixed", kTypeU16, false, 3},
        {"owned", kTypeObjectPtr, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyDescriptor* d = generic->properties.FindByID(P(c.name));
        ASSERT_NE(d, nullptr);
        const PropertyTypeInfo info = d->GetTypeInfo();
        EXPECT_EQ(info.GetType(), uint32_t(kTypeBigArray));
        EXPECT_EQ(info.GetElementType(), c.element);
        EXPECT_EQ(info.GetStaticCount(), 0u);
        EXPECT_EQ(info.IsGeneric(), c.placeholders);
        void* value = generic->properties.GetValueAddress(d);
        if (!c.placeholders) {
            auto* numbers = static_cast<BigArray<uint16_t>*>(value);
            ASSERT_EQ(numbers->GetSize(), c.count);
            for (uint32_t i = 0; i < c.count; ++i)
                EXPECT_EQ((*numbers)[i], 5u + i);
            continue;
        }
        auto* array = static_cast<BigArray<GenericObject>*>(value);
        ASSERT_EQ(array->GetSize(), c.count);
        for (uint32_t i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ((*array)[i].ObjectClassID, ArItem::kClassID);
            EXPECT_EQ(StoredValue((*array)[i], "value"), (c.element == kTypeObject ? 71u : 81u) + i);
        }
    }
    Object::Delete(generic);
}

TEST_F(SerializerArrays, StaticArrayCountBeyondTheNodeIsRefused) {
    ArStatics* original = MakeObject<ArStatics>(0x9B10);
    std::vector<uint8_t> bytes = Write(original);
    Object::Delete(original);
    // The "Size" of "fixed" follows its header flag byte (0x0B); it becomes huge.
    const uint32_t fixedID = P("fixed");
    size_t at = 0;
    for (size_t i = 0; i + 4 <= bytes.size() && !at; ++i)
        if (std::memcmp(&bytes[i], &fixedID, 4) == 0)
            at = i + 4 + 8 + 1;
    ASSERT_NE(at, 0u);
    uint32_t stored = 0;
    std::memcpy(&stored, &bytes[at], 4);
    ASSERT_EQ(stored, 3u);
    const uint32_t huge = 0x40000000u;
    std::memcpy(&bytes[at], &huge, 4);

    Object* slot = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        s.BeginStream(nullptr);
        s.ReadGenericObject(&slot, true, true);
        EXPECT_TRUE(s.Failed());
    }
    Object::Delete(slot);
}

TEST_F(SerializerArrays, PointerArraysOfAnUnknownClassBecomePlaceholderArrays) {
    // Inline objects by BaseObjectPtr, linked objects by ObjectPtr.
    ArBag* bag = MakeObject<ArBag>(0x9B20);
    bag->tag = 3;
    const PropertyDescriptor* inlined = bag->extras.AddProperty(
        P("inlined"), ArItem::kClassID, W(kTypeBigArray, kTypeBaseObjectPtr), kOwned);
    const PropertyDescriptor* linked =
        bag->extras.AddProperty(P("linked"), ArItem::kClassID, W(kTypeBigArray, kTypeObjectPtr), kSaved);
    ASSERT_NE(inlined, nullptr);
    ASSERT_NE(linked, nullptr);
    auto* inlineList = static_cast<BigArray<Object*>*>(bag->extras.GetValueAddress(inlined));
    auto* linkList = static_cast<BigArray<Object*>*>(bag->extras.GetValueAddress(linked));
    // The bag owns the inline objects; the linked ones are deleted here.
    std::vector<Object*> made;
    for (uint32_t i = 0; i < 2; ++i) {
        ArItem* owned = MakeObject<ArItem>(0);
        owned->value = 91 + i;
        inlineList->PushBack(owned);
        ArItem* target = MakeObject<ArItem>(0x9B21 + i);
        linkList->PushBack(target);
        made.push_back(target);
    }
    std::vector<uint8_t> bytes = Write(bag);
    Object::Delete(bag);
    for (Object* o : made)
        Object::Delete(o);
    RenameClass(bytes, ArItem::kClassID, kUnknownClass, kEveryPlace);

    Object* slot = nullptr;
    ASSERT_TRUE(Read(bytes, &slot));
    auto* read = static_cast<ArBag*>(slot);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->tag, 3u);
    struct Case {
        const char* name;
        uint8_t status;
    } cases[] = {{"inlined", uint8_t(ObjectSerializer::kPtrInline)}, {"linked", uint8_t(ObjectSerializer::kPtrByID)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyDescriptor* d = read->extras.FindByID(P(c.name));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->GetTypeInfo().IsGeneric());
        auto* array = static_cast<BigArray<GenericObject>*>(read->extras.GetValueAddress(d));
        ASSERT_EQ(array->GetSize(), 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const GenericObject& placeholder = (*array)[i];
            EXPECT_EQ(placeholder.Type, GenericObject::GenericPointer);
            EXPECT_EQ(placeholder.PtrStatus, c.status);
            if (c.status == ObjectSerializer::kPtrInline) {
                EXPECT_EQ(placeholder.ObjectClassID, kUnknownClass);
                EXPECT_EQ(StoredValue(placeholder, "value"), 91u + i);
            } else {
                EXPECT_EQ(placeholder.ObjectIDValue, 0x9B21u + i);
            }
        }
    }
    // Values of a class nobody can read back are not written again.
    const std::vector<uint8_t> again = Write(read);
    Object::Delete(read);
    slot = nullptr;
    ASSERT_TRUE(Read(again, &slot));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(static_cast<ArBag*>(slot)->extras.GetCount(), 0u);
    Object::Delete(slot);
}

TEST_F(SerializerArrays, LinksOfAGenericObjectAreKeptAsPlaceholdersAndQueueNothing) {
    ArItem* peer = MakeObject<ArItem>(0x9D01);
    ArLinks* links = MakeObject<ArLinks>(0x9D00);
    links->peer = peer;
    ArItem* own = MakeObject<ArItem>(0);
    own->value = 5;
    links->own = own;
    links->shared = Reference(MakeObject<ArItem>(0x9D02));
    const std::vector<uint8_t> bytes = Write(links);
    Object::Delete(links);
    Object::Delete(peer);

    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    Object* slot = nullptr;
    uint32_t before[2] = {0, 0};
    uint32_t after[2] = {1, 1};
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        queue->PushSerializer(&s);
        queue->GetRequestCounts(&before[0], &before[1]);
        s.BeginStream(nullptr);
        EXPECT_TRUE(s.ReadGenericObject(&slot, true, true));
        EXPECT_FALSE(s.Failed());
        // A link into the generic object's values would outlive them when the list grows.
        queue->GetRequestCounts(&after[0], &after[1]);
        queue->PopSerializer();
    }
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    auto* generic = static_cast<GenericObject*>(slot);
    ASSERT_NE(generic, nullptr);
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t status;
        ObjectID id;
    } cases[] = {
        {"peer", GenericObject::GenericPointer, uint8_t(ObjectSerializer::kPtrByID), 0x9D01},
        {"own", GenericObject::GenericPointer, uint8_t(ObjectSerializer::kPtrInline), 0},
        {"shared", GenericObject::GenericReference, uint8_t(ObjectSerializer::kPtrDataByID), 0x9D02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyDescriptor* d = generic->properties.FindByID(P(c.name));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->GetTypeInfo().IsGenericObjectValue());
        const auto* placeholder = static_cast<const GenericObject*>(generic->properties.GetValueAddress(d));
        EXPECT_EQ(placeholder->Type, c.kind);
        EXPECT_EQ(placeholder->PtrStatus, c.status);
        EXPECT_EQ(placeholder->ObjectIDValue, c.id);
        if (c.status == ObjectSerializer::kPtrInline) {
            EXPECT_EQ(placeholder->ObjectClassID, ArItem::kClassID);
            EXPECT_EQ(StoredValue(*placeholder, "value"), 5u);
        }
    }
    Object::Delete(generic);
}

TEST_F(SerializerArrays, ModeThreeReferenceArraysLeaveToolClassObjectsOut) {
    // References own their objects: these keep both alive across the cases and
    // release them at the end.
    const Reference keepPlain(MakeObject<ArItem>(0x9B31));
    const Reference keepTool(MakeObject<ArTool>(0x9B32));
    Reference unresolved;
    unresolved.Acquire(0x9B33, nullptr);
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<ObjectID> expected;
    } cases[] = {
        {"mode 3", 3, {0x9B31, 0x9B33}},
        {"mode 0", 0, {0x9B31, 0x9B32, 0x9B33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArRefs* refs = MakeObject<ArRefs>(0);
        refs->refs.PushBack(keepPlain);
        refs->refs.PushBack(keepTool);
        // An id whose object is not loaded: its class cannot be known, so it is written.
        refs->refs.PushBack(unresolved);
        const std::vector<uint8_t> bytes = Write(refs, c.mode);
        Object::Delete(refs);
        Object* slot = nullptr;
        ASSERT_TRUE(Read(bytes, &slot, c.mode));
        auto* read = static_cast<ArRefs*>(slot);
        ASSERT_NE(read, nullptr);
        std::vector<ObjectID> ids;
        for (const Reference& r : read->refs)
            ids.push_back(r.GetObjectID());
        EXPECT_EQ(ids, c.expected);
        Object::Delete(read);
    }
}

namespace {

struct ScopeLayer : Kestle::MemoryInterface {
    ScopeLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~ScopeLayer() override { Remove(); }
    void PushScope(const char* name) override { names.push_back(name ? name : ""); }
    void PopScope() override { ++pops; }
    std::vector<std::string> names;
    int pops = 0;
};

} // namespace

TEST_F(SerializerArrays, ObjectReadsOpenScopesAndNameTheObjectUntilTheyEnd) {
    ArOuter* outer = MakeObject<ArOuter>(0x9C01);
    ArInner* inner = MakeObject<ArInner>(0x9C02);
    outer->inner = inner;
    outer->value = 1;
    inner->value = 2;
    std::vector<uint8_t> bytes = Write(outer);
    Object::Delete(outer);

    const std::string nameBefore = ObjectSerializer::GetCurrentObjectName();
    Object* const rootBefore = ObjectSerializer::GetCurrentRootObject();
    Object* slot = nullptr;
    {
        ScopeLayer layer;
        System::Memory::SetProfilingMode(System::Memory::kProfileScopes);
        const bool ok = Read(bytes, &slot);
        System::Memory::SetProfilingMode(0);
        EXPECT_TRUE(ok);
        const std::vector<std::string> expected = {"::Data", "ArOuter", "Embedded", "ArInner"};
        EXPECT_EQ(layer.names, expected);
        EXPECT_EQ(layer.pops, 4);
    }
    auto* read = static_cast<ArOuter*>(slot);
    ASSERT_NE(read, nullptr);
    auto* readInner = static_cast<ArInner*>(read->inner);
    ASSERT_NE(readInner, nullptr);
    EXPECT_EQ(readInner->nameBefore, "ArInner_0x00009C02");
    EXPECT_EQ(readInner->rootBefore, readInner);
    EXPECT_EQ(read->nameBefore, "ArOuter_0x00009C01");
    EXPECT_EQ(read->rootBefore, read);
    // The inner object's exchange gave the outer one its name and root back.
    EXPECT_EQ(read->nameAfter, "ArOuter_0x00009C01");
    EXPECT_EQ(read->rootAfter, read);
    EXPECT_EQ(ObjectSerializer::GetCurrentObjectName(), nameBefore);
    EXPECT_EQ(ObjectSerializer::GetCurrentRootObject(), rootBefore);

    // An object of an unknown class, and the same read with profiling off.
    Object::Delete(read);
    RenameClass(bytes, ArOuter::kClassID, kUnknownClass, kEveryPlace);
    for (uint32_t mode : {System::Memory::kProfileScopes, 0u}) {
        SCOPED_TRACE(mode);
        ScopeLayer layer;
        System::Memory::SetProfilingMode(mode);
        slot = nullptr;
        const bool ok = Read(bytes, &slot);
        System::Memory::SetProfilingMode(0);
        EXPECT_TRUE(ok);
        EXPECT_EQ(slot, nullptr);
        const std::vector<std::string> expected =
            mode ? std::vector<std::string>{"Embedded", "UnknownType"} : std::vector<std::string>{};
        EXPECT_EQ(layer.names, expected);
        EXPECT_EQ(layer.pops, mode ? 2 : 0);
        EXPECT_EQ(ObjectSerializer::GetCurrentObjectName(), nameBefore);
    }
}

TEST_F(SerializerArrays, RigidBodiesReadOverAnotherClassKeepThatObject) {
    ArBody::RegisterClass();
    ArBodyPart::RegisterClass();
    ClassManager::Validate();
    struct Case {
        const char* name;
        ManagedObject* stored;
        bool kept;
    } cases[] = {
        {"rigid body", MakeObject<ArBody>(0), true},
        {"derived from it", MakeObject<ArBodyPart>(0), true},
        {"ordinary class", MakeObject<ArPlain>(0), false},
    };
    uint32_t mass = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++mass;
        if (c.stored->IsKindOf(&ArBody::s_classDescriptor))
            static_cast<ArBody*>(c.stored)->mass = mass;
        else
            static_cast<ArPlain*>(c.stored)->mass = mass;
        const std::vector<uint8_t> bytes = Write(c.stored);
        const ClassID storedClass = c.stored->GetClassID();
        Object::Delete(c.stored);
        ArSlot* present = MakeObject<ArSlot>(0);
        present->spare = 7;
        Object* slot = present;
        ASSERT_TRUE(Read(bytes, &slot));
        ASSERT_NE(slot, nullptr);
        if (c.kept) {
            // Refilled by its own class: the stored member lands in its own "mass".
            ASSERT_EQ(slot, present);
            EXPECT_EQ(present->mass, mass);
            EXPECT_EQ(present->spare, 7u);
        } else {
            ASSERT_EQ(slot->GetClassID(), storedClass);
            EXPECT_EQ(static_cast<ArPlain*>(slot)->mass, mass);
        }
        Object::Delete(slot);
    }
}
