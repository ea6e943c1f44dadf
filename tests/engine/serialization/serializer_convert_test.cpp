// Stored properties read into members whose type changed: each class pair is
// written in its old layout, renamed to the new one in the stream, and read back
// through the binary back-end over a memory stream.

#include "engine/serialization/serializertesting.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmanager.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

using namespace SerializerTesting;

// The object the link members name.
class ConvTarget : public ManagedObject {
    KV_REFLECTED_CLASS(ConvTarget)
public:
    uint32_t value = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

// One member whose type each case sets, then a plain member that must still be
// read from the stored property after it.
class ConvSlotOld : public ManagedObject {
    KV_REFLECTED_CLASS(ConvSlotOld)
public:
    alignas(16) uint8_t slot[16] = {};
    uint32_t after = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

class ConvSlotNew : public ManagedObject {
    KV_REFLECTED_CLASS(ConvSlotNew)
public:
    alignas(16) uint8_t slot[16] = {};
    uint32_t after = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

// Link members of every kind, and an array of pointers.
class ConvLinksOld : public ManagedObject {
    KV_REFLECTED_CLASS(ConvLinksOld)
public:
    Object* pointerToHandle = nullptr;
    Object* pointerToReference = nullptr;
    Handle handleToPointer;
    Reference referenceToHandle;
    Reference keep; // the same in both layouts: loads its object with the stream
    BigArray<Object*> pointers;
    Object* pointerToSetter = nullptr;
    Handle handleToSloppy;
    Handle handleToReference;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

class ConvLinksNew : public ManagedObject {
    KV_REFLECTED_CLASS(ConvLinksNew)
public:
    Handle pointerToHandle;
    Reference pointerToReference;
    Object* handleToPointer = nullptr;
    Handle referenceToHandle;
    Reference keep;
    SmallArray<Handle> pointers;
    Handle setterBacking; // reached only through the setter
    SloppyHandle handleToSloppy;
    Reference handleToReference;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
    static void GetPeer(const Object* o, void* v) { *static_cast<Handle*>(v) = static_cast<const ConvLinksNew*>(o)->setterBacking; }
    static void SetPeer(Object* o, const void* v) { static_cast<ConvLinksNew*>(o)->setterBacking = *static_cast<const Handle*>(v); }
};

class ConvArraysOld : public ManagedObject {
    KV_REFLECTED_CLASS(ConvArraysOld)
public:
    BigArray<int32_t> numbers;
    BigArray<uint16_t> many;
    int8_t fixed[4] = {};
    int8_t few[2] = {};
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

class ConvArraysNew : public ManagedObject {
    KV_REFLECTED_CLASS(ConvArraysNew)
public:
    SmallArray<float> numbers;
    uint32_t many[3] = {};
    BigArray<int64_t> fixed;
    uint32_t few[3] = {};
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

// Enums and numbers into a bit-field of enum kind and an enum without storage.
class ConvPackedOld : public ManagedObject {
    KV_REFLECTED_CLASS(ConvPackedOld)
public:
    int32_t mood = 0;
    uint8_t level = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

class ConvPackedNew : public ManagedObject {
    KV_REFLECTED_CLASS(ConvPackedNew)
public:
    uint32_t word = 0;
    int32_t levelBacking = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
    static void GetLevel(const Object* o, void* v) { *static_cast<int32_t*>(v) = static_cast<const ConvPackedNew*>(o)->levelBacking; }
    static void SetLevel(Object* o, const void* v) { static_cast<ConvPackedNew*>(o)->levelBacking = *static_cast<const int32_t*>(v) + 100; }
};

// A pointer member reached only through its getter and setter, in both layouts.
class ConvPointerSetter : public ManagedObject {
    KV_REFLECTED_CLASS(ConvPointerSetter)
public:
    Object* backing = nullptr;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
    static void Get(const Object* o, void* v) { *static_cast<Object**>(v) = static_cast<const ConvPointerSetter*>(o)->backing; }
    static void Set(Object* o, const void* v) { static_cast<ConvPointerSetter*>(o)->backing = *static_cast<Object* const*>(v); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr uint32_t kSetter = kSaved | PropertyDescriptor::kNoStorage | PropertyDescriptor::kHasGetter |
                             PropertyDescriptor::kHasSetter;
constexpr ClassID kTarget = ConvTarget::kClassID;

constexpr EnumValue kOldMoodValues[] = {{"Low", 1, Crc32::HashStringConst("Low")},
                                        {"High", 9, Crc32::HashStringConst("High")}};
constexpr EnumDescriptor kOldMood = {kOldMoodValues, 2, Crc32::HashStringConst("ConvOld::Mood"), "ConvOld::Mood"};
constexpr EnumValue kNewMoodValues[] = {{"Off", 0, Crc32::HashStringConst("Off")},
                                        {"Nine", 9, Crc32::HashStringConst("Nine")}};
constexpr EnumDescriptor kNewMood = {kNewMoodValues, 2, Crc32::HashStringConst("ConvNew::Mood"), "ConvNew::Mood"};

PropertyDescriptor g_convTarget[] = {{kSaved, P("value"), 0, W(kTypeU32), L(offsetof(ConvTarget, value)), nullptr, nullptr, 0}};

// The slot's type is set by each case before it writes or reads.
PropertyDescriptor g_slotOld[] = {
    {kSaved, P("slot"), 0, W(kTypeU32), L(offsetof(ConvSlotOld, slot)), nullptr, nullptr, 0},
    {kSaved, P("after"), 0, W(kTypeU32), L(offsetof(ConvSlotOld, after)), nullptr, nullptr, 0},
};
PropertyDescriptor g_slotNew[] = {
    {kSaved, P("slot"), 0, W(kTypeU32), L(offsetof(ConvSlotNew, slot)), nullptr, nullptr, 0},
    {kSaved, P("after"), 0, W(kTypeU32), L(offsetof(ConvSlotNew, after)), nullptr, nullptr, 0},
};

#define KV_OLD(name, type, cls) {kSaved, P(#name), cls, type, L(offsetof(ConvLinksOld, name)), nullptr, nullptr, 0}
#define KV_NEW(name, type, cls) {kSaved, P(#name), cls, type, L(offsetof(ConvLinksNew, name)), nullptr, nullptr, 0}
PropertyDescriptor g_linksOld[] = {
    KV_OLD(pointerToHandle, W(kTypeObjectPtr), kTarget),
    KV_OLD(pointerToReference, W(kTypeObjectPtr), kTarget),
    KV_OLD(handleToPointer, W(kTypeHandle), kTarget),
    KV_OLD(referenceToHandle, W(kTypeReference), kTarget),
    KV_OLD(keep, W(kTypeReference), kTarget),
    KV_OLD(pointers, W(kTypeBigArray, kTypeObjectPtr), kTarget),
    {kSaved, P("peer"), kTarget, W(kTypeObjectPtr), L(offsetof(ConvLinksOld, pointerToSetter)), nullptr, nullptr, 0},
    KV_OLD(handleToSloppy, W(kTypeHandle), kTarget),
    KV_OLD(handleToReference, W(kTypeHandle), kTarget),
};
PropertyDescriptor g_linksNew[] = {
    KV_NEW(pointerToHandle, W(kTypeHandle), kTarget),
    KV_NEW(pointerToReference, W(kTypeReference), kTarget),
    KV_NEW(handleToPointer, W(kTypeObjectPtr), kTarget),
    KV_NEW(referenceToHandle, W(kTypeHandle), kTarget),
    KV_NEW(keep, W(kTypeReference), kTarget),
    KV_NEW(pointers, W(kTypeSmallArray, kTypeHandle), kTarget),
    {kSetter, P("peer"), kTarget, W(kTypeHandle), 0, &ConvLinksNew::GetPeer, &ConvLinksNew::SetPeer, 0},
    KV_NEW(handleToSloppy, W(kTypeSloppyHandle), kTarget),
    KV_NEW(handleToReference, W(kTypeReference), kTarget),
};
#undef KV_OLD
#undef KV_NEW

PropertyDescriptor g_arraysOld[] = {
    {kSaved, P("numbers"), 0, W(kTypeBigArray, kTypeS32), L(offsetof(ConvArraysOld, numbers)), nullptr, nullptr, 0},
    {kSaved, P("many"), 0, W(kTypeBigArray, kTypeU16), L(offsetof(ConvArraysOld, many)), nullptr, nullptr, 0},
    {kSaved, P("fixed"), 0, W(kTypeStaticArray, kTypeS8, 4), L(offsetof(ConvArraysOld, fixed)), nullptr, nullptr, 0},
    {kSaved, P("few"), 0, W(kTypeStaticArray, kTypeS8, 2), L(offsetof(ConvArraysOld, few)), nullptr, nullptr, 0},
};
PropertyDescriptor g_arraysNew[] = {
    {kSaved, P("numbers"), 0, W(kTypeSmallArray, kTypeFloat), L(offsetof(ConvArraysNew, numbers)), nullptr, nullptr, 0},
    {kSaved, P("many"), 0, W(kTypeStaticArray, kTypeU32, 3), L(offsetof(ConvArraysNew, many)), nullptr, nullptr, 0},
    {kSaved, P("fixed"), 0, W(kTypeBigArray, kTypeS64), L(offsetof(ConvArraysNew, fixed)), nullptr, nullptr, 0},
    {kSaved, P("few"), 0, W(kTypeStaticArray, kTypeU32, 3), L(offsetof(ConvArraysNew, few)), nullptr, nullptr, 0},
};

PropertyDescriptor g_pointerSetter[] = {
    {kSetter, P("peer"), kTarget, W(kTypeObjectPtr), 0, &ConvPointerSetter::Get, &ConvPointerSetter::Set, 0},
};

PropertyDescriptor g_convPackedOld[] = {
    {kSaved, P("mood"), kOldMood.enumID, W(kTypeEnum), L(offsetof(ConvPackedOld, mood)), nullptr, nullptr, 0},
    {kSaved, P("level"), 0, W(kTypeU8), L(offsetof(ConvPackedOld, level)), nullptr, nullptr, 0},
};
PropertyDescriptor g_packedNew[] = {
    {kSaved, P("mood"), kNewMood.enumID, PropertyDescriptor::MakeBitFieldTypeWord(kTypeEnum, 4, kWordUnit),
     PropertyDescriptor::MakeLocation(uint32_t(offsetof(ConvPackedNew, word)), 8), nullptr, nullptr, 0},
    {kSetter, P("level"), kNewMood.enumID, W(kTypeEnum), 0, &ConvPackedNew::GetLevel, &ConvPackedNew::SetLevel, 0},
};

} // namespace

#pragma GCC diagnostic pop

constinit ClassDescriptor ConvTarget::s_classDescriptor =
    Engine::DescribeClass<ConvTarget>("ConvTarget", ManagedObject::kClassID, 0, g_convTarget, 1);
constinit ClassDescriptor ConvSlotOld::s_classDescriptor =
    Engine::DescribeClass<ConvSlotOld>("ConvSlotOld", ManagedObject::kClassID, 0, g_slotOld, 2, &kOldMood, 1);
constinit ClassDescriptor ConvSlotNew::s_classDescriptor =
    Engine::DescribeClass<ConvSlotNew>("ConvSlotNew", ManagedObject::kClassID, 0, g_slotNew, 2, &kNewMood, 1);
constinit ClassDescriptor ConvLinksOld::s_classDescriptor =
    Engine::DescribeClass<ConvLinksOld>("ConvLinksOld", ManagedObject::kClassID, 0, g_linksOld, 9);
constinit ClassDescriptor ConvLinksNew::s_classDescriptor =
    Engine::DescribeClass<ConvLinksNew>("ConvLinksNew", ManagedObject::kClassID, 0, g_linksNew, 9);
constinit ClassDescriptor ConvArraysOld::s_classDescriptor =
    Engine::DescribeClass<ConvArraysOld>("ConvArraysOld", ManagedObject::kClassID, 0, g_arraysOld, 4);
constinit ClassDescriptor ConvArraysNew::s_classDescriptor =
    Engine::DescribeClass<ConvArraysNew>("ConvArraysNew", ManagedObject::kClassID, 0, g_arraysNew, 4);
constinit ClassDescriptor ConvPackedOld::s_classDescriptor =
    Engine::DescribeClass<ConvPackedOld>("ConvPackedOld", ManagedObject::kClassID, 0, g_convPackedOld, 2, &kOldMood, 1);
constinit ClassDescriptor ConvPackedNew::s_classDescriptor =
    Engine::DescribeClass<ConvPackedNew>("ConvPackedNew", ManagedObject::kClassID, 0, g_packedNew, 2, &kNewMood, 1);
constinit ClassDescriptor ConvPointerSetter::s_classDescriptor =
    Engine::DescribeClass<ConvPointerSetter>("ConvPointerSetter", ManagedObject::kClassID, 0, g_pointerSetter, 1);
void ConvPointerSetter::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvTarget::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvSlotOld::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvSlotNew::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvLinksOld::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvLinksNew::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvArraysOld::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvArraysNew::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvPackedOld::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void ConvPackedNew::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

class SerializerConvert : public ::testing::Test {
protected:
    void SetUp() override {
        StartObjectModel({&ConvTarget::RegisterClass, &ConvSlotOld::RegisterClass, &ConvSlotNew::RegisterClass,
                          &ConvLinksOld::RegisterClass, &ConvLinksNew::RegisterClass, &ConvArraysOld::RegisterClass,
                          &ConvArraysNew::RegisterClass, &ConvPackedOld::RegisterClass, &ConvPackedNew::RegisterClass,
                          &ConvPointerSetter::RegisterClass});
    }
    void TearDown() override { StopObjectModel(); }

    // One object as a whole stream, renamed to the new class when one is given.
    static std::vector<uint8_t> Write(Object* object, ClassID from = 0, ClassID to = 0) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObject(object, &bytes));
        if (from)
            RenameClass(bytes, from, to);
        return bytes;
    }

    // Reads into the given object; links to objects already known are made at
    // once, the rest when the frame is popped (nothing is loaded).
    static bool Read(const std::vector<uint8_t>& bytes, Object* into) {
        StreamReader reader(bytes);
        ObjectLinkQueue* queue = ObjectLinkQueue::Get();
        queue->PushSerializer(&reader.serializer);
        Object* slot = into;
        const bool ok = reader.ReadObject(&slot) && slot == into;
        queue->PopSerializer();
        return ok;
    }

    static void Store(ObjectID id, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(DataLoader::Get()->SetData(id, bytes.data(), uint32_t(bytes.size())));
    }

    // Deletes what is still registered under the ids.
    static void DeleteRegistered(std::initializer_list<ObjectID> ids) {
        for (ObjectID id : ids)
            if (ManagedObject* o = ObjectManager::Get()->FindObject(id))
                Object::Delete(o);
    }
};

union Value {
    uint8_t bytes[16];
    bool b;
    uint8_t u8;
    int16_t s16;
    uint16_t u16;
    int32_t s32;
    uint32_t u32;
    int64_t s64;
    float f;
    float v[3];
};

Value Of(uint32_t v) { Value x{}; x.u32 = v; return x; }
Value OfS32(int32_t v) { Value x{}; x.s32 = v; return x; }
Value OfS64(int64_t v) { Value x{}; x.s64 = v; return x; }
Value OfS16(int16_t v) { Value x{}; x.s16 = v; return x; }
Value OfFloat(float v) { Value x{}; x.f = v; return x; }

} // namespace

TEST_F(SerializerConvert, StoredValuesConvertIntoRetypedMembers) {
    constexpr uint32_t kUntouched = 0xA5A5A5A5u;
    const struct Case {
        const char* name;
        uint32_t storedType;
        ClassID storedClass;
        Value stored;
        uint32_t declaredType;
        ClassID declaredClass;
        Value expected; // kUntouched: refused, the member keeps its value
        size_t size;
    } cases[] = {
        {"s32 into float", kTypeS32, 0, OfS32(-7), kTypeFloat, 0, OfFloat(-7.0f), 4},
        {"float into s32", kTypeFloat, 0, OfFloat(2.75f), kTypeS32, 0, OfS32(2), 4},
        {"u8 into s16", kTypeU8, 0, Of(200), kTypeS16, 0, OfS16(200), 2},
        {"s64 into u16 keeps the low bits", kTypeS64, 0, OfS64(-1), kTypeU16, 0, Of(0xFFFF), 2},
        {"bool into u32", kTypeBool, 0, Of(1), kTypeU32, 0, Of(1), 4},
        {"ObjectID into u32", kTypeObjectID, 0, Of(0x1234), kTypeU32, 0, Of(0x1234), 4},
        {"u32 into enum", kTypeU32, 0, Of(77), kTypeEnum, kNewMood.enumID, Of(77), 4},
        {"enum into another enum copies the integer", kTypeEnum, kOldMood.enumID, Of(9), kTypeEnum,
         kNewMood.enumID, Of(9), 4},
        {"enum into float", kTypeEnum, kOldMood.enumID, Of(9), kTypeFloat, 0, OfFloat(9.0f), 4},
        {"u32 into s64", kTypeU32, 0, Of(4000000000u), kTypeS64, 0, OfS64(4000000000), 8},
        {"vector3 into float is refused", kTypeVector3, 0, Value{}, kTypeFloat, 0, Of(kUntouched), 4},
        {"u32 into vector2 is refused", kTypeU32, 0, Of(5), kTypeVector2, 0, Of(kUntouched), 4},
        {"handle into u32 is refused", kTypeHandle, kTarget, Value{}, kTypeU32, 0, Of(kUntouched), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_slotOld[0].typeWord = W(c.storedType);
        g_slotOld[0].valueClassID = c.storedClass;
        g_slotNew[0].typeWord = W(c.declaredType);
        g_slotNew[0].valueClassID = c.declaredClass;
        ConvSlotOld* old = MakeObject<ConvSlotOld>(0);
        if (c.storedType == kTypeHandle)
            new (old->slot) Handle();
        else
            std::memcpy(old->slot, c.stored.bytes, sizeof(old->slot));
        old->after = 31;
        const std::vector<uint8_t> bytes = Write(old, ConvSlotOld::kClassID, ConvSlotNew::kClassID);
        if (c.storedType == kTypeHandle)
            reinterpret_cast<Handle*>(old->slot)->~Handle();
        Object::Delete(old);

        ConvSlotNew* into = MakeObject<ConvSlotNew>(0);
        std::memset(into->slot, 0xA5, sizeof(into->slot));
        ASSERT_TRUE(Read(bytes, into));
        EXPECT_EQ(std::memcmp(into->slot, c.expected.bytes, c.size), 0);
        EXPECT_EQ(into->after, 31u); // the stored property was consumed whole
        Object::Delete(into);
    }
}

TEST_F(SerializerConvert, RetypedLinksTakeTheirPendingRequestsAndResolveWhenTheObjectLoads) {
    constexpr ObjectID kRoot = 0xC00, kFirst = 0xC01, kSecond = 0xC02, kThird = 0xC03, kFourth = 0xC04,
                       kFifth = 0xC05;
    ConvTarget* targets[5];
    for (uint32_t i = 0; i < 5; ++i) {
        targets[i] = MakeObject<ConvTarget>(kFirst + i);
        targets[i]->value = 10 + i;
    }
    ConvLinksOld* old = MakeObject<ConvLinksOld>(kRoot);
    old->pointerToHandle = targets[0];
    old->pointerToReference = targets[1];
    old->handleToPointer.Acquire(kFirst, targets[0]);
    old->referenceToHandle.Acquire(kThird, targets[2]);
    old->keep.Acquire(kFirst, targets[0]);
    for (ConvTarget* t : {targets[0], targets[1], targets[2]})
        old->pointers.PushBack(t);
    old->pointerToSetter = targets[3];
    old->handleToSloppy.Acquire(kFirst, targets[0]);
    old->handleToReference.Acquire(kFifth, targets[4]);
    std::vector<uint8_t> bytes = Write(old, ConvLinksOld::kClassID, ConvLinksNew::kClassID);
    Store(kRoot, bytes);
    for (ConvTarget* t : targets)
        Store(ObjectManager::Get()->GetObjectID(t), Write(t));
    // The targets go first: the old object's references would otherwise take
    // the last bindings of some of them along.
    for (ConvTarget* t : targets)
        Object::Delete(t);
    Object::Delete(old);
    for (ObjectID id : {kFirst, kSecond, kThird, kFourth, kFifth})
        ASSERT_EQ(ObjectManager::Get()->FindObject(id), nullptr);

    // Nothing is known while the root is read: every link waits in the queue and
    // the objects come from their own entries during the same flush.
    auto* root = static_cast<ConvLinksNew*>(LoadThroughLinkQueue(kRoot, ConvLinksNew::kClassID));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetClassID(), ConvLinksNew::kClassID);
    ObjectManager* objects = ObjectManager::Get();
    ManagedObject* first = objects->FindObject(kFirst);
    ManagedObject* second = objects->FindObject(kSecond);
    ManagedObject* third = objects->FindObject(kThird);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr); // loaded because the converted reference asked for it
    ASSERT_NE(third, nullptr);  // loaded by the reference's request, now the handle's
    EXPECT_EQ(static_cast<ConvTarget*>(second)->value, 11u);

    EXPECT_EQ(root->pointerToHandle.GetObjectID(), kFirst);
    EXPECT_EQ(root->pointerToHandle.GetRaw(), first);
    EXPECT_EQ(root->pointerToReference.GetObjectID(), kSecond);
    EXPECT_EQ(root->pointerToReference.GetRaw(), second);
    EXPECT_EQ(root->handleToPointer, first);
    EXPECT_EQ(root->referenceToHandle.GetObjectID(), kThird);
    EXPECT_EQ(root->referenceToHandle.GetRaw(), third);
    EXPECT_EQ(root->keep.GetRaw(), first);
    ASSERT_EQ(root->pointers.GetSize(), 3u);
    EXPECT_EQ(root->pointers[0].GetRaw(), first);
    EXPECT_EQ(root->pointers[1].GetRaw(), second);
    EXPECT_EQ(root->pointers[2].GetRaw(), third);
    // The setter took a handle on the id's container; nothing loads the object
    // behind a handle, so it stays empty until the object is registered.
    EXPECT_EQ(root->setterBacking.GetObjectID(), kFourth);
    // A stored handle names its object by id alone: converted, the member keeps
    // the id, and as a reference it asks for the object to be loaded.
    EXPECT_EQ(root->handleToSloppy.GetRaw(), first);
    ManagedObject* fifth = objects->FindObject(kFifth);
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(root->handleToReference.GetRaw(), fifth);

    Object::Delete(root);
    DeleteRegistered({kFirst, kSecond, kThird, kFifth});
}

TEST_F(SerializerConvert, KnownObjectsConvertAtOnce) {
    ConvTarget* target = MakeObject<ConvTarget>(0xD01);
    ConvLinksOld* old = MakeObject<ConvLinksOld>(0);
    old->pointerToHandle = target;
    old->pointerToReference = target;
    old->handleToPointer.Acquire(0xD01, target);
    old->referenceToHandle.Acquire(0xD01, target);
    old->pointers.PushBack(target);
    old->pointers.PushBack(nullptr);
    old->pointerToSetter = target;
    const std::vector<uint8_t> bytes = Write(old, ConvLinksOld::kClassID, ConvLinksNew::kClassID);

    ConvLinksNew* into = MakeObject<ConvLinksNew>(0);
    ASSERT_TRUE(Read(bytes, into));
    EXPECT_EQ(into->pointerToHandle.GetRaw(), target);
    EXPECT_EQ(into->pointerToReference.GetRaw(), target);
    EXPECT_EQ(into->handleToPointer, target);
    EXPECT_EQ(into->referenceToHandle.GetRaw(), target);
    ASSERT_EQ(into->pointers.GetSize(), 2u);
    EXPECT_EQ(into->pointers[0].GetRaw(), target);
    EXPECT_TRUE(into->pointers[1].IsNull());
    EXPECT_EQ(into->setterBacking.GetRaw(), target);
    Object::Delete(into);
    Object::Delete(old);
    DeleteRegistered({0xD01});
}

TEST_F(SerializerConvert, StoredArraysConvertElementByElementUpToTheDeclaredCapacity) {
    ConvArraysOld* old = MakeObject<ConvArraysOld>(0);
    for (int32_t v : {1, -2, 300000})
        old->numbers.PushBack(v);
    for (uint16_t v : {11, 12, 13, 14, 15})
        old->many.PushBack(v);
    const int8_t fixed[4] = {-1, 2, -3, 4};
    std::memcpy(old->fixed, fixed, sizeof(fixed));
    old->few[0] = 7;
    old->few[1] = -8;
    const std::vector<uint8_t> bytes = Write(old, ConvArraysOld::kClassID, ConvArraysNew::kClassID);
    Object::Delete(old);

    ConvArraysNew* into = MakeObject<ConvArraysNew>(0);
    into->numbers.PushBack(99.0f); // resized to the stored count
    into->few[2] = 99;             // beyond the stored elements: kept
    ASSERT_TRUE(Read(bytes, into));
    ASSERT_EQ(into->numbers.GetSize(), 3u);
    EXPECT_EQ(into->numbers[0], 1.0f);
    EXPECT_EQ(into->numbers[1], -2.0f);
    EXPECT_EQ(into->numbers[2], 300000.0f);
    // Five stored, three declared: the rest is skipped with the node.
    EXPECT_EQ(into->many[0], 11u);
    EXPECT_EQ(into->many[1], 12u);
    EXPECT_EQ(into->many[2], 13u);
    ASSERT_EQ(into->fixed.GetSize(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(into->fixed[i], int64_t(fixed[i]));
    EXPECT_EQ(into->few[0], 7u);
    EXPECT_EQ(into->few[1], uint32_t(-8));
    EXPECT_EQ(into->few[2], 99u);
    Object::Delete(into);
}

TEST_F(SerializerConvert, EnumsLandInBitFieldsAndSetters) {
    ConvPackedOld* old = MakeObject<ConvPackedOld>(0);
    old->mood = 9;
    old->level = 5;
    const std::vector<uint8_t> bytes = Write(old, ConvPackedOld::kClassID, ConvPackedNew::kClassID);
    Object::Delete(old);

    ConvPackedNew* into = MakeObject<ConvPackedNew>(0);
    into->word = 0xF00000FFu; // bits outside the field are kept
    ASSERT_TRUE(Read(bytes, into));
    EXPECT_EQ(into->word, 0xF00000FFu | (9u << 8));
    EXPECT_EQ(into->levelBacking, 105); // converted u8, then the setter
    Object::Delete(into);
}

TEST_F(SerializerConvert, NoPendingLinkOutlivesTheTemporaryItWasQueuedFor) {
    // Targets unknown while reading: their links wait on the frame, and any that
    // pointed into a temporary of the read would later write through a dead address.
    ConvTarget* target = MakeObject<ConvTarget>(0xE01);
    ConvLinksOld* links = MakeObject<ConvLinksOld>(0);
    links->pointerToHandle = target;
    links->pointerToReference = target;
    links->handleToPointer.Acquire(0xE01, target);
    links->referenceToHandle.Acquire(0xE01, target);
    links->pointers.PushBack(target);
    links->pointerToSetter = target;
    ConvPointerSetter* setter = MakeObject<ConvPointerSetter>(0);
    setter->backing = target;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        ManagedObject* into;
        size_t size;
    } cases[] = {
        {"converted members", Write(links, ConvLinksOld::kClassID, ConvLinksNew::kClassID), MakeObject<ConvLinksNew>(0),
         sizeof(ConvLinksNew)},
        {"member without storage", Write(setter), MakeObject<ConvPointerSetter>(0), sizeof(ConvPointerSetter)},
    };
    Object::Delete(target);
    Object::Delete(links);
    Object::Delete(setter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            StreamReader reader(c.bytes);
            ObjectSerializer& s = reader.serializer;
            ObjectLinkQueue* queue = ObjectLinkQueue::Get();
            queue->PushSerializer(&s);
            s.BeginStream(nullptr);
            Object* slot = c.into;
            s.SerializeObject(&slot, nullptr);
            EXPECT_FALSE(s.Failed());
            const LinkLevel& level = queue->GetTopFrame()->levels[0];
            // Members live in the object, array elements in the array's storage.
            const auto within = [](const void* at, const void* begin, size_t size) {
                const auto* b = static_cast<const uint8_t*>(begin);
                return at >= begin && static_cast<const uint8_t*>(at) < b + size;
            };
            const void* elements = nullptr;
            size_t elementBytes = 0;
            if (c.into->GetClassID() == ConvLinksNew::kClassID) {
                const auto& array = static_cast<ConvLinksNew*>(c.into)->pointers;
                elements = array.GetData();
                elementBytes = array.GetSize() * sizeof(Handle);
            }
            uint32_t waiting = 0;
            for (const BigArray<LinkRequest>* list : {&level.requests, &level.lateLinks})
                for (uint32_t i = 0; i < list->GetSize(); ++i) {
                    const void* at = (*list)[i].target;
                    EXPECT_TRUE(!at || within(at, c.into, c.size) || within(at, elements, elementBytes))
                        << "request " << i;
                    waiting += at != nullptr;
                }
            if (c.into->GetClassID() == ConvLinksNew::kClassID) {
                EXPECT_GT(waiting, 0u); // the converted members do wait on their links
            }
            queue->PopSerializer();
        }
        Object::Delete(c.into);
    }
    DeleteRegistered({0xE01});
}

TEST_F(SerializerConvert, AStoredReferenceConvertedToAPointerOrHandleLeavesAnUnboundObjectAlive) {
    // The object is known and bound by nothing while the stored reference is read:
    // the reference read to convert it must not take the object's last binding
    // away with it, or the converted member would name a destroyed object.
    for (const uint32_t declared : {uint32_t(kTypeObjectPtr), uint32_t(kTypeHandle)}) {
        SCOPED_TRACE(declared == kTypeObjectPtr ? "pointer" : "handle");
        g_slotOld[0].typeWord = W(kTypeReference);
        g_slotOld[0].valueClassID = kTarget;
        g_slotNew[0].typeWord = W(declared);
        g_slotNew[0].valueClassID = kTarget;
        ConvSlotOld* old = MakeObject<ConvSlotOld>(0);
        auto* reference = new (old->slot) Reference();
        reference->Acquire(0xF01, MakeObject<ConvTarget>(0xF01));
        const std::vector<uint8_t> bytes = Write(old, ConvSlotOld::kClassID, ConvSlotNew::kClassID);
        reference->~Reference(); // the last binding: its object goes
        Object::Delete(old);
        DeleteRegistered({0xF01});

        ConvTarget* target = MakeObject<ConvTarget>(0xF01);
        ConvSlotNew* into = MakeObject<ConvSlotNew>(0);
        if (declared == kTypeHandle)
            new (into->slot) Handle();
        ASSERT_TRUE(Read(bytes, into));
        EXPECT_EQ(ObjectManager::Get()->FindObject(0xF01), target);
        if (declared == kTypeHandle) {
            auto* handle = reinterpret_cast<Handle*>(into->slot);
            EXPECT_EQ(handle->GetRaw(), target);
            handle->~Handle();
        } else {
            EXPECT_EQ(*reinterpret_cast<Object**>(into->slot), target);
        }
        Object::Delete(into);
        DeleteRegistered({0xF01});
    }
}

namespace {

// A whole stream of one ConvArraysNew object whose "numbers" property is stored
// as an array of s32 holding the given array content.
std::vector<uint8_t> NumbersStream(const std::vector<uint8_t>& content) {
    std::vector<uint8_t> property;
    PutU32(property, P("numbers"));
    PutU32(property, 0);
    PutU32(property, W(kTypeBigArray, kTypeS32));
    property.push_back(0x0B);
    property.insert(property.end(), content.begin(), content.end());
    std::vector<uint8_t> object = NodeBytes(NodeBytes(property));
    const std::vector<uint8_t> dynamic = NodeBytes({});
    object.insert(object.end(), dynamic.begin(), dynamic.end());
    std::vector<uint8_t> b = {0x10, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU32(b, 0); // name
    PutU32(b, 0); // id
    b.push_back(0);
    PutU32(b, ConvArraysNew::kClassID);
    const std::vector<uint8_t> framed = NodeBytes(object);
    b.insert(b.end(), framed.begin(), framed.end());
    return b;
}

} // namespace

TEST_F(SerializerConvert, APatchedStoredArrayLeavesTheRetypedMemberAsItWas) {
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        std::vector<float> expected;
    } cases[] = {
        {"whole list", {1, 2, 0, 0, 0, 7, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF}, {7.0f, -8.0f}},
        // One element added at index 0: the temporary has none of the member's
        // elements, so converting it would lose them.
        {"additions", {3, 1, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0}, {5.0f, 6.0f, 7.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConvArraysNew* into = MakeObject<ConvArraysNew>(0);
        for (float v : {5.0f, 6.0f, 7.0f})
            into->numbers.PushBack(v);
        ASSERT_TRUE(Read(NumbersStream(c.content), into));
        ASSERT_EQ(into->numbers.GetSize(), c.expected.size());
        for (uint32_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(into->numbers[i], c.expected[i]);
        Object::Delete(into);
    }
}
