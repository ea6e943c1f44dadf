// Tagged serializer over the binary back-end: golden bytes, round trips, old
// stream versions, bad streams and the link queue.

#include "engine/serialization/serializertesting.h"

#include "engine/serialization/binaryserializerbackend.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/serialization/fanoutserializerbackend.h"
#include "engine/object/genericobject.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/fastload/loadblockallocator.h"
#include "kestle/containers/lstring.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/memorystream.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmanager.h"
#include "engine/serialization/objectserializer.h"
#include "engine/fastload/partialserializationinfo.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"
#include "kestle/thread/scopedlock.h"
#include "system/math/crc32.h"
#include "system/math/matrix33.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector2.h"
#include "system/math/vector3.h"
#include "system/math/vector4.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace SerializerTesting;

class SingleU32 : public ManagedObject {
    KV_REFLECTED_CLASS(SingleU32)
public:
    uint32_t value = 0;
    // Order in which objects were read (not reflected).
    uint32_t readSequence = 0;
    static uint32_t s_sequence;
    void Serialize(ObjectSerializer* s) override {
        ExchangeMembers<BaseMembers::kIncluded>(this, s);
        if (s->IsReading())
            readSequence = ++s_sequence;
    }
};
uint32_t SingleU32::s_sequence = 0;

enum class Mood : int32_t { Calm = 3, Angry = 9 };

class AllTypes : public ManagedObject {
    KV_REFLECTED_CLASS(AllTypes)
public:
    uint8_t flag = 0;
    char letter = 0;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    zefVector2 v2{};
    zefVector3 v3{};
    zefVector4 v4{};
    zefQuaternion q{};
    zefMatrix33 m33{};
    zefMatrix44 m44{};
    ObjectID id = 0;
    Handle handle;
    String text;
    LString wide;
    int32_t mood = 0;
    Reference reference;
    SloppyHandle sloppy;
    Object* pointer = nullptr;
    SingleU32 inner;
    Object* owned = nullptr;     // stored inline
    Object* basePointer = nullptr; // of the declared class, stored inline
    SingleU32 baseInner;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

class Arrays : public ManagedObject {
    KV_REFLECTED_CLASS(Arrays)
public:
    BigArray<uint32_t> list;
    SmallArray<String> names;
    uint16_t fixed[3] = {0, 0, 0};
    BigArray<Object*> owned; // objects stored inline
    ~Arrays() override {
        for (Object* o : owned)
            Object::Delete(o);
    }
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

// A class with properties beyond its members.
class WithExtras : public ManagedObject {
    KV_REFLECTED_CLASS(WithExtras)
public:
    uint32_t base = 0;
    DynamicPropertiesSet extras;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s, &extras); }
};

// The current layout of a class whose stored members moved and changed.
class Revised : public ManagedObject {
    KV_REFLECTED_CLASS(Revised)
public:
    uint32_t kept = 0;
    float retyped = 0;
    uint32_t moved = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

class Original : public ManagedObject {
    KV_REFLECTED_CLASS(Original)
public:
    uint32_t moved = 0;
    uint32_t kept = 0;
    uint32_t retyped = 0;
    uint32_t removed = 0;
    uint32_t skipped = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};


// Bit-field members and members without storage (getter and setter only).
class Packed : public ManagedObject {
    KV_REFLECTED_CLASS(Packed)
public:
    uint32_t word = 0;
    float scaleBacking = 0;
    String labelBacking;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
    static void GetScale(const Object* o, void* v) { *static_cast<float*>(v) = static_cast<const Packed*>(o)->scaleBacking * 2; }
    static void SetScale(Object* o, const void* v) { static_cast<Packed*>(o)->scaleBacking = *static_cast<const float*>(v) / 2; }
    static void GetLabel(const Object* o, void* v) { *static_cast<String*>(v) = static_cast<const Packed*>(o)->labelBacking; }
    static void SetLabel(Object* o, const void* v) { static_cast<Packed*>(o)->labelBacking = *static_cast<const String*>(v); }
};

// An older layout of Packed: plain members with the same ids.
class PackedOld : public ManagedObject {
    KV_REFLECTED_CLASS(PackedOld)
public:
    uint8_t on = 0;
    uint32_t level = 0;
    uint16_t wide = 0;
    int32_t scale = 0;
    String label;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};


// Holds an inline object of a registered class.
class InlineHolder : public ManagedObject {
    KV_REFLECTED_CLASS(InlineHolder)
public:
    uint32_t count = 0;
    SingleU32 inner;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

// Member offsets of the reflected test classes (single inheritance, so the
// offsets are fixed even though the classes have a virtual table).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr EnumValue kAllTypesMoodValues[] = {{"Calm", 3, Crc32::HashStringConst("Calm")},
                                     {"Angry", 9, Crc32::HashStringConst("Angry")}};
constexpr EnumDescriptor kMoodEnum = {kAllTypesMoodValues, 2, Crc32::HashStringConst("AllTypes::Mood"), "AllTypes::Mood"};

PropertyDescriptor g_single[] = {{kSaved, P("value"), 0, W(kTypeU32), L(offsetof(SingleU32, value)), nullptr, nullptr, 0}};

#define KV_MEMBER(name, type, cls) \
    {kSaved, P(#name), cls, W(type), L(offsetof(AllTypes, name)), nullptr, nullptr, 0}
PropertyDescriptor g_all[] = {
    KV_MEMBER(flag, kTypeBool, 0),       KV_MEMBER(letter, kTypeChar, 0),     KV_MEMBER(s8, kTypeS8, 0),
    KV_MEMBER(u8, kTypeU8, 0),           KV_MEMBER(s16, kTypeS16, 0),         KV_MEMBER(u16, kTypeU16, 0),
    KV_MEMBER(s32, kTypeS32, 0),         KV_MEMBER(u32, kTypeU32, 0),         KV_MEMBER(s64, kTypeS64, 0),
    KV_MEMBER(u64, kTypeU64, 0),         KV_MEMBER(f, kTypeFloat, 0),         KV_MEMBER(v2, kTypeVector2, 0),
    KV_MEMBER(v3, kTypeVector3, 0),      KV_MEMBER(v4, kTypeVector4, 0),      KV_MEMBER(q, kTypeQuaternion, 0),
    KV_MEMBER(m33, kTypeMatrix33, 0),    KV_MEMBER(m44, kTypeMatrix44, 0),    KV_MEMBER(id, kTypeObjectID, 0),
    KV_MEMBER(handle, kTypeHandle, 0),   KV_MEMBER(text, kTypeString, 0),     KV_MEMBER(wide, kTypeLString, 0),
    KV_MEMBER(mood, kTypeEnum, Crc32::HashStringConst("AllTypes::Mood")),
    KV_MEMBER(reference, kTypeReference, 0), KV_MEMBER(sloppy, kTypeSloppyHandle, 0),
    KV_MEMBER(pointer, kTypeObjectPtr, 0),
    KV_MEMBER(inner, kTypeObject, SingleU32::kClassID),
    {kSaved | PropertyDescriptor::kOwnsPointer, P("owned"), 0, W(kTypeObjectPtr), L(offsetof(AllTypes, owned)),
     nullptr, nullptr, 0},
    {kSaved | PropertyDescriptor::kOwnsPointer, P("basePointer"), SingleU32::kClassID, W(kTypeBaseObjectPtr),
     L(offsetof(AllTypes, basePointer)), nullptr, nullptr, 0},
    KV_MEMBER(baseInner, kTypeBaseObject, SingleU32::kClassID),
};
#undef KV_MEMBER

PropertyDescriptor g_arrays[] = {
    {kSaved, P("list"), 0, PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeU32), L(offsetof(Arrays, list)),
     nullptr, nullptr, 0},
    {kSaved, P("names"), 0, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeString),
     L(offsetof(Arrays, names)), nullptr, nullptr, 0},
    {kSaved, P("fixed"), 0, PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeU16, 3),
     L(offsetof(Arrays, fixed)), nullptr, nullptr, 0},
    {kSaved | PropertyDescriptor::kOwnsPointer, P("owned"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeObjectPtr), L(offsetof(Arrays, owned)), nullptr, nullptr, 0},
};

PropertyDescriptor g_extras[] = {
    {kSaved, P("base"), 0, W(kTypeU32), L(offsetof(WithExtras, base)), nullptr, nullptr, 0}};

PropertyDescriptor g_revised[] = {
    {kSaved, P("kept"), 0, W(kTypeU32), L(offsetof(Revised, kept)), nullptr, nullptr, 0},
    {kSaved, P("retyped"), 0, W(kTypeFloat), L(offsetof(Revised, retyped)), nullptr, nullptr, 0},
    {kSaved, P("moved"), 0, W(kTypeU32), L(offsetof(Revised, moved)), nullptr, nullptr, 0},
};
PropertyDescriptor g_original[] = {
    {kSaved, P("moved"), 0, W(kTypeU32), L(offsetof(Original, moved)), nullptr, nullptr, 0},
    {kSaved, P("kept"), 0, W(kTypeU32), L(offsetof(Original, kept)), nullptr, nullptr, 0},
    {kSaved, P("retyped"), 0, W(kTypeU32), L(offsetof(Original, retyped)), nullptr, nullptr, 0},
    {kSaved, P("removed"), 0, W(kTypeU32), L(offsetof(Original, removed)), nullptr, nullptr, 0},
    // Written with the skip-on-read header bit.
    {kSaved | PropertyDescriptor::kNotFromBlockBinary, P("skipped"), 0, W(kTypeU32), L(offsetof(Original, skipped)),
     nullptr, nullptr, 0},
};

constexpr uint32_t BitAt(uint32_t bit) { return PropertyDescriptor::MakeLocation(uint32_t(offsetof(Packed, word)), bit); }
PropertyDescriptor g_packed[] = {
    {kSaved, P("on"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, kWordUnit), BitAt(0), nullptr, nullptr, 0},
    {kSaved, P("level"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeU8, 4, kWordUnit), BitAt(3), nullptr, nullptr, 0},
    {kSaved, P("wide"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeU16, 10, kWordUnit), BitAt(12), nullptr, nullptr, 0},
    {kSaved | PropertyDescriptor::kNoStorage | PropertyDescriptor::kHasGetter | PropertyDescriptor::kHasSetter,
     P("scale"), 0, W(kTypeFloat), 0, &Packed::GetScale, &Packed::SetScale, 0},
    {kSaved | PropertyDescriptor::kNoStorage | PropertyDescriptor::kHasGetter | PropertyDescriptor::kHasSetter,
     P("label"), 0, W(kTypeString), 0, &Packed::GetLabel, &Packed::SetLabel, 0},
};
PropertyDescriptor g_packedOld[] = {
    {kSaved, P("on"), 0, W(kTypeBool), L(offsetof(PackedOld, on)), nullptr, nullptr, 0},
    {kSaved, P("level"), 0, W(kTypeU32), L(offsetof(PackedOld, level)), nullptr, nullptr, 0},
    {kSaved, P("wide"), 0, W(kTypeU16), L(offsetof(PackedOld, wide)), nullptr, nullptr, 0},
    {kSaved, P("scale"), 0, W(kTypeS32), L(offsetof(PackedOld, scale)), nullptr, nullptr, 0},
    {kSaved, P("label"), 0, W(kTypeString), L(offsetof(PackedOld, label)), nullptr, nullptr, 0},
};
PropertyDescriptor g_holder[] = {
    {kSaved, P("count"), 0, W(kTypeU32), L(offsetof(InlineHolder, count)), nullptr, nullptr, 0},
    {kSaved, P("inner"), SingleU32::kClassID, W(kTypeBaseObject), L(offsetof(InlineHolder, inner)), nullptr, nullptr, 0},
};

} // namespace

#pragma GCC diagnostic pop

constinit ClassDescriptor SingleU32::s_classDescriptor =
    Engine::DescribeClass<SingleU32>("SingleU32", ManagedObject::kClassID, 0, g_single, 1);
constinit ClassDescriptor AllTypes::s_classDescriptor = Engine::DescribeClass<AllTypes>(
    "AllTypes", ManagedObject::kClassID, 0, g_all, sizeof(g_all) / sizeof(g_all[0]), &kMoodEnum, 1);
constinit ClassDescriptor Arrays::s_classDescriptor =
    Engine::DescribeClass<Arrays>("Arrays", ManagedObject::kClassID, 0, g_arrays, 4);
constinit ClassDescriptor WithExtras::s_classDescriptor =
    Engine::DescribeClass<WithExtras>("WithExtras", ManagedObject::kClassID, 0, g_extras, 1);
constinit ClassDescriptor Revised::s_classDescriptor =
    Engine::DescribeClass<Revised>("Revised", ManagedObject::kClassID, 0, g_revised, 3);
constinit ClassDescriptor Original::s_classDescriptor =
    Engine::DescribeClass<Original>("Original", ManagedObject::kClassID, 0, g_original, 5);
constinit ClassDescriptor Packed::s_classDescriptor =
    Engine::DescribeClass<Packed>("Packed", ManagedObject::kClassID, 0, g_packed, 5);
constinit ClassDescriptor PackedOld::s_classDescriptor =
    Engine::DescribeClass<PackedOld>("PackedOld", ManagedObject::kClassID, 0, g_packedOld, 5);
void Packed::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void PackedOld::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor InlineHolder::s_classDescriptor =
    Engine::DescribeClass<InlineHolder>("InlineHolder", ManagedObject::kClassID, 0, g_holder, 2);
void InlineHolder::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void SingleU32::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void AllTypes::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Arrays::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void WithExtras::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Revised::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Original::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

class Serializer : public ::testing::Test {
protected:
    void SetUp() override {
        StartObjectModel({&SingleU32::RegisterClass, &AllTypes::RegisterClass, &Revised::RegisterClass,
                          &Original::RegisterClass, &WithExtras::RegisterClass, &Arrays::RegisterClass,
                          &Packed::RegisterClass, &InlineHolder::RegisterClass, &PackedOld::RegisterClass});
    }
    void TearDown() override { StopObjectModel(); }

    // One object written as a whole stream (header, object, prerequisites).
    static std::vector<uint8_t> Write(Object* object, bool swap = false) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObject(object, &bytes, {.swapBytes = swap}));
        return bytes;
    }

    // Reads one stream into the slot; false when the stream was refused.
    static bool Read(const std::vector<uint8_t>& bytes, Object** slot, bool swap = false) {
        StreamReader reader(bytes, {.swapBytes = swap});
        return reader.ReadObject(slot);
    }
};

std::vector<uint8_t> GoldenBytes() {
    std::vector<uint8_t> b = {0x10, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0, 0x34, 0x12, 0, 0, 0x00};
    PutU32(b, SingleU32::kClassID);
    const uint8_t nodes[] = {0x1D, 0, 0, 0, 0x15, 0, 0, 0, 0x11, 0, 0, 0};
    b.insert(b.end(), nodes, nodes + sizeof(nodes));
    PutU32(b, P("value"));
    const uint8_t rest[] = {0, 0, 0, 0, 0, 0, 7, 0, 0x0B, 7, 0, 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), rest, rest + sizeof(rest));
    return b;
}

} // namespace

TEST_F(Serializer, WorkedExampleIsByteExactAndReadsBack) {
    SingleU32* object = MakeObject<SingleU32>(0x1234);
    object->value = 7;
    const std::vector<uint8_t> golden = GoldenBytes();
    ASSERT_EQ(golden.size(), 58u);
    EXPECT_EQ(Write(object), golden);
    Object::Delete(object);

    Object* read = nullptr;
    ASSERT_TRUE(Read(golden, &read));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetClassID(), SingleU32::kClassID);
    EXPECT_EQ(static_cast<SingleU32*>(read)->value, 7u);
    EXPECT_EQ(ObjectManager::Get()->FindObject(0x1234), read);

    // A second read finds the registered object and skips the stored copy.
    Object* again = nullptr;
    static_cast<SingleU32*>(read)->value = 99;
    ASSERT_TRUE(Read(golden, &again));
    EXPECT_EQ(again, read);
    EXPECT_EQ(static_cast<SingleU32*>(read)->value, 99u);
    Object::Delete(read);
}

TEST_F(Serializer, TruncatedAndCorruptedStreamsFailCleanly) {
    const std::vector<uint8_t> golden = GoldenBytes();
    for (size_t n = 0; n < golden.size(); ++n) {
        SCOPED_TRACE(n);
        Object* read = nullptr;
        EXPECT_FALSE(Read(std::vector<uint8_t>(golden.begin(), golden.begin() + n), &read));
        Object::Delete(read);
    }
    struct Corruption {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Corruption cases[] = {
        {"version above 16", 0, 0x11},
        {"version 0", 0, 0x00},
        {"block allocator announced", 10, 0x01},
        {"object node larger than the stream", 25, 0x7F},
        {"property node larger than its parent", 33, 0x40},
        {"properties node larger than the object node", 29, 0x1D},
        {"class version count beyond the data", 11, 0xF0},
        {"object name longer than the stream", 13, 0x10},
    };
    {
        SCOPED_TRACE("prerequisite list beyond the data");
        std::vector<uint8_t> bad = golden;
        bad[2] = 0xF0;
        bad[6] = 1;
        Object* read = nullptr;
        EXPECT_FALSE(Read(bad, &read));
        EXPECT_EQ(read, nullptr);
    }
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = golden;
        bad[c.offset] = c.value;
        Object* read = nullptr;
        EXPECT_FALSE(Read(bad, &read));
        Object::Delete(read);
    }
}

TEST_F(Serializer, EveryValueTypeRoundTripsPlainAndSwapped) {
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "plain");
        SingleU32* target = MakeObject<SingleU32>(0x5000);
        AllTypes* a = MakeObject<AllTypes>(0x4000);
        a->flag = 2; // written as 1
        a->letter = 'k';
        a->s8 = -5;
        a->u8 = 200;
        a->s16 = -30000;
        a->u16 = 60000;
        a->s32 = -2000000000;
        a->u32 = 4000000000u;
        a->s64 = -(int64_t(1) << 60);
        a->u64 = (uint64_t(1) << 63) | 5;
        a->f = 1.5f;
        a->v2 = {1, 2};
        a->v3 = {3, 4, 5};
        a->v4 = zefVector4{6, 7, 8, 9};
        a->q = zefQuaternion{0.5f, 0.25f, 0.125f, 1};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                a->m33.row[r][c] = float(10 * r + c);
        a->m44 = zefMatrix44::Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        a->id = 0x7777;
        a->handle.Acquire(0x5000, nullptr);
        a->text.Assign("hello");
        a->wide.Assign(u"wide");
        a->mood = int32_t(Mood::Angry);
        a->reference.Acquire(0x5000, nullptr);
        a->sloppy.Acquire(0x6000, nullptr);
        a->pointer = target;
        a->inner.value = 41;
        SingleU32* owned = MakeObject<SingleU32>(0);
        owned->value = 42;
        a->owned = owned;
        SingleU32* basePointer = MakeObject<SingleU32>(0);
        basePointer->value = 43;
        a->basePointer = basePointer;
        a->baseInner.value = 44;
        const std::vector<uint8_t> bytes = Write(a, swap);
        EXPECT_EQ(a->flag, 1); // normalised before it is written

        // The written object leaves the registry (its reference keeps the target
        // alive) so that reading creates a fresh object under its id.
        ObjectManager::Get()->UnregisterObject(a);
        AllTypes* b = nullptr;
        Object* slot = nullptr;
        ObjectLinkQueue* queue = ObjectLinkQueue::Get();
        {
            StreamReader reader(bytes, {.swapBytes = swap});
            ObjectSerializer& s = reader.serializer;
            queue->PushSerializer(&s);
            s.BeginStream(nullptr);
            s.SerializeObject(&slot, nullptr);
            EXPECT_FALSE(s.Failed());
            queue->PopSerializer();
        }
        b = static_cast<AllTypes*>(slot);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->flag, 1);
        EXPECT_EQ(b->letter, 'k');
        EXPECT_EQ(b->s8, -5);
        EXPECT_EQ(b->u8, 200);
        EXPECT_EQ(b->s16, -30000);
        EXPECT_EQ(b->u16, 60000);
        EXPECT_EQ(b->s32, -2000000000);
        EXPECT_EQ(b->u32, 4000000000u);
        EXPECT_EQ(b->s64, -(int64_t(1) << 60));
        EXPECT_EQ(b->u64, (uint64_t(1) << 63) | 5);
        EXPECT_EQ(b->f, 1.5f);
        EXPECT_EQ(b->v2.y, 2.0f);
        EXPECT_EQ(b->v3.z, 5);
        EXPECT_EQ(b->v4.w, 9);
        EXPECT_EQ(b->q.z, 0.125f);
        EXPECT_EQ(b->m33.row[2][1], 21.0f);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(b->m44.Get(r, c), float(c * 4 + r + 1));
        EXPECT_EQ(b->id, 0x7777u);
        EXPECT_EQ(b->handle.GetObjectID(), 0x5000u);
        EXPECT_EQ(b->handle.GetRaw(), target);
        EXPECT_STREQ(b->text.CStr(), "hello");
        EXPECT_TRUE(std::u16string(b->wide.Data()) == u"wide");
        EXPECT_EQ(b->mood, int32_t(Mood::Angry));
        EXPECT_EQ(b->reference.GetObjectID(), 0x5000u);
        EXPECT_EQ(b->sloppy.GetObjectID(), 0x6000u);
        EXPECT_EQ(b->pointer, target); // linked at once: the object is registered
        EXPECT_EQ(b->inner.value, 41u);
        ASSERT_NE(b->owned, nullptr);
        EXPECT_NE(b->owned, owned);
        EXPECT_EQ(b->owned->GetClassID(), SingleU32::kClassID);
        EXPECT_EQ(static_cast<SingleU32*>(b->owned)->value, 42u);
        ASSERT_NE(b->basePointer, nullptr);
        EXPECT_EQ(static_cast<SingleU32*>(b->basePointer)->value, 43u);
        EXPECT_EQ(b->baseInner.value, 44u);
        for (Object* o : {b->owned, b->basePointer, static_cast<Object*>(owned), static_cast<Object*>(basePointer)})
            Object::Delete(o);
        Object::Delete(a);
        Object::Delete(b); // its reference was the target's last binding: the target goes too
        EXPECT_EQ(ObjectManager::Get()->FindObject(0x5000), nullptr);
    }
}

TEST_F(Serializer, StoredPropertiesAreReconciledWithTheClass) {
    Original* o = MakeObject<Original>(0x9000);
    o->moved = 1;
    o->kept = 2;
    o->retyped = 3;
    o->removed = 4;
    o->skipped = 5;
    std::vector<uint8_t> bytes = Write(o);
    Object::Delete(o);
    RenameClass(bytes, Original::kClassID, Revised::kClassID);
    Object* slot = nullptr;
    ASSERT_TRUE(Read(bytes, &slot));
    ASSERT_NE(slot, nullptr);
    auto* r = static_cast<Revised*>(slot);
    EXPECT_EQ(r->kept, 2u);      // found out of order
    EXPECT_EQ(r->moved, 1u);     // left over at the end of the object
    EXPECT_EQ(r->retyped, 3.0f); // stored as u32, converted into the float member
    Object::Delete(r);
}

TEST_F(Serializer, OlderStreamVersionsRead) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t value;
        ObjectID id;
    };
    auto stream = [](uint16_t version, ObjectID id, bool bools, bool instanceOf, uint32_t classID) {
        std::vector<uint8_t> b = {uint8_t(version), 0};
        if (version >= 8) {
            PutU32(b, 2);
            PutU32(b, 0);
        }
        if (version >= 10)
            b.push_back(0);
        if (version >= 13)
            b.push_back(0);
        else
            b.insert(b.end(), {1, 0}); // ClassVersion
        PutU32(b, 0);                  // ObjectName
        PutU32(b, id);
        if (instanceOf)
            PutU32(b, 0);
        else
            b.push_back(0);
        PutU32(b, classID);
        const uint32_t property = 4 + 8 + (bools ? 2 : 1) + 4;
        PutU32(b, property + 4 + 4 + 4);
        PutU32(b, property + 4);
        PutU32(b, property);
        PutU32(b, P("value"));
        PutU32(b, 0);
        PutU32(b, W(kTypeU32) | (version < 9 ? 0x80008000u : 0));
        if (bools)
            b.insert(b.end(), {1, 1});
        else
            b.push_back(0x0B);
        PutU32(b, 77);
        PutU32(b, 0);
        return b;
    };
    const Case cases[] = {
        {"v1: id -1 reads as 0", stream(1, 0xFFFFFFFF, true, true, SingleU32::kClassID), 77, 0},
        {"v5", stream(5, 0x100, true, true, SingleU32::kClassID), 77, 0x100},
        {"v7", stream(7, 0x101, true, true, SingleU32::kClassID), 77, 0x101},
        {"v10", stream(10, 0x102, true, true, SingleU32::kClassID), 77, 0x102},
        {"v12", stream(12, 0x103, false, true, SingleU32::kClassID), 77, 0x103},
        {"v13", stream(13, 0x104, false, true, SingleU32::kClassID), 77, 0x104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object* slot = nullptr;
        ASSERT_TRUE(Read(c.bytes, &slot));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(static_cast<SingleU32*>(slot)->value, c.value);
        EXPECT_EQ(ObjectManager::Get()->GetObjectID(static_cast<ManagedObject*>(slot)), c.id);
        Object::Delete(slot);
    }
}

TEST_F(Serializer, LinkQueueLoadsPrerequisitesFirstAndRefusesTooDeepChains) {
    // Objects 0xA00.. each list the next id as a prerequisite; the last has none.
    constexpr uint32_t kChain = 18;
    for (uint32_t i = 0; i < kChain; ++i) {
        SingleU32* o = MakeObject<SingleU32>(0xA00 + i);
        o->value = i;
        std::vector<uint8_t> bytes;
        WriteStream(&bytes, [o, i](ObjectSerializer& s) {
            s.SetCurrentObject(o);
            s.BeginStream(nullptr);
            Object* root = o;
            s.SerializeObject(&root, nullptr);
            if (i + 1 < kChain)
                s.AddPrerequisite(0xA00 + i + 1);
            s.EndStream();
        });
        DataLoader::Get()->SetData(0xA00 + i, bytes.data(), uint32_t(bytes.size()));
        Object::Delete(o);
    }
    // Starting two below the end: the prerequisite is read first, one level deeper.
    {
        Object* pointer = nullptr;
        KeyedReader reader;
        ObjectLinkQueue* queue = ObjectLinkQueue::Get();
        Kestle::ScopedLock hold(&queue->GetLock());
        queue->PushSerializer(&reader.serializer);
        queue->QueueRequest(kLinkCheckedPointer, 0xA00 + kChain - 2, &pointer, 0, 0, SingleU32::kClassID, 0, 0, 0, 0);
        queue->Flush();
        EXPECT_EQ(queue->GetTopFrame(), nullptr);
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(static_cast<SingleU32*>(pointer)->value, kChain - 2);
        ManagedObject* first = ObjectManager::Get()->FindObject(0xA00 + kChain - 1);
        ASSERT_NE(first, nullptr);
        EXPECT_LT(static_cast<SingleU32*>(first)->readSequence, static_cast<SingleU32*>(pointer)->readSequence);
        Object::Delete(pointer);
        Object::Delete(first);
    }
    // From the start the chain needs 18 levels: the request at the 16th is reset,
    // the ones above it still load.
    {
        Object* pointer = nullptr;
        KeyedReader reader;
        ObjectLinkQueue* queue = ObjectLinkQueue::Get();
        queue->PushSerializer(&reader.serializer);
        queue->QueueRequest(kLinkCheckedPointer, 0xA00, &pointer, 0, 0, 0, 0, 0, 0, 0);
        queue->Flush();
        EXPECT_EQ(queue->GetRefusedPrerequisiteCount(), 1u);
        ASSERT_NE(pointer, nullptr);
        for (uint32_t i = 0; i < kChain; ++i) {
            SCOPED_TRACE(i);
            ManagedObject* o = ObjectManager::Get()->FindObject(0xA00 + i);
            EXPECT_EQ(o != nullptr, i < LinkFrame::kLevels - 1);
            Object::Delete(o);
        }
    }
}

TEST_F(Serializer, LinkQueueRequestsFollowTheirRules) {
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    SingleU32* known = MakeObject<SingleU32>(0x3000);
    {
        // Reading: a known object of the wrong class resets the member at once; a
        // generated id resets it and queues nothing; a missing object is queued.
        KeyedReader reader;
        queue->PushSerializer(&reader.serializer);
        Reference wrong;
        wrong.Acquire(0x3000, nullptr);
        queue->QueueRequest(kLinkReference, 0x3000, &wrong, 0, 0, Revised::kClassID, 0, 0, 0, 0);
        EXPECT_TRUE(wrong.IsNull());
        Object* generated = known;
        queue->QueueRequest(kLinkCheckedPointer, ObjectManager::kGeneratedFirst + 5, &generated, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(generated, nullptr);
        Object* right = nullptr;
        queue->QueueRequest(kLinkCheckedPointer, 0x3000, &right, 0, 0, SingleU32::kClassID, 0, 0, 0, 0);
        EXPECT_EQ(right, known);
        Object* missing = known;
        queue->QueueRequest(kLinkCheckedPointer, 0x3001, &missing, 0, 0, SingleU32::kClassID, 0, 0, 0, 0);
        EXPECT_EQ(missing, nullptr);
        uint32_t requests = 0, late = 0;
        queue->GetRequestCounts(&requests, &late);
        EXPECT_EQ(requests, 1u);
        queue->Flush(); // the missing object's data is absent: the member stays null
        EXPECT_EQ(missing, nullptr);
    }
    {
        // Writing: ids below 2048 are never queued for writing.
        MemoryStream* stream = MemoryStream::CreateWriter(0, 256, true);
        BinarySerializerBackend* backend = BinarySerializerBackend::Create(stream);
        ObjectSerializer writer(backend);
        queue->PushSerializer(&writer);
        queue->QueueRequest(kLinkCheckedPointer, 2047, nullptr, 0, 0, 0, 0, 0, 0, 0);
        uint32_t requests = 0, late = 0;
        queue->GetRequestCounts(&requests, &late);
        EXPECT_EQ(requests, 0u);
        queue->QueueRequest(kLinkCheckedPointer, 2048, nullptr, 0, 0, 0, 0, 0, 0, 0);
        queue->GetRequestCounts(&requests, &late);
        EXPECT_EQ(requests, 1u);
        queue->PopSerializer();
        delete backend;
    }
    Object::Delete(known);
}

TEST_F(Serializer, FanOutOfTwoBinaryWritersGivesIdenticalStreams) {
    SingleU32* object = MakeObject<SingleU32>(0x1234);
    object->value = 7;
    MemoryStream* s1 = MemoryStream::CreateWriter(0, 256, true);
    MemoryStream* s2 = MemoryStream::CreateWriter(0, 256, true);
    SerializerBackend* children[2] = {BinarySerializerBackend::Create(s1), BinarySerializerBackend::Create(s2)};
    FanOutSerializerBackend* fan = FanOutSerializerBackend::Create(children, 2);
    {
        ObjectSerializer s(fan);
        s.SetCurrentObject(object);
        s.BeginStream(nullptr);
        Object* root = object;
        s.SerializeObject(&root, nullptr);
        s.EndStream();
        EXPECT_FALSE(s.Failed());
    }
    const uint8_t* d1 = nullptr;
    const uint8_t* d2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    s1->GetWritten(&d1, &n1);
    s2->GetWritten(&d2, &n2);
    EXPECT_EQ(std::vector<uint8_t>(d1, d1 + n1), GoldenBytes());
    EXPECT_EQ(std::vector<uint8_t>(d2, d2 + n2), GoldenBytes());
    delete fan;

    FanOutSerializerBackend* empty = FanOutSerializerBackend::Create(nullptr, 0);
    {
        ObjectSerializer s(empty);
        s.SetCurrentObject(object);
        s.BeginStream(nullptr);
        Object* root = object;
        EXPECT_TRUE(s.SerializeObject(&root, nullptr));
        s.EndStream();
    }
    delete empty;
    Object::Delete(object);
}

TEST_F(Serializer, UnknownLayoutsReadIntoAGenericObjectAsDeprecatedProperties) {
    Original* o = MakeObject<Original>(0x9100);
    o->moved = 1;
    o->kept = 2;
    o->retyped = 3;
    o->removed = 4;
    o->skipped = 5;
    const std::vector<uint8_t> bytes = Write(o);
    Object::Delete(o);

    Object* slot = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        s.BeginStream(nullptr);
        EXPECT_TRUE(s.ReadGenericObject(&slot, true, true));
        EXPECT_FALSE(s.Failed());
        EXPECT_EQ(reader.backend->GetDepth(), 0u);
    }
    ASSERT_NE(slot, nullptr);
    auto* generic = static_cast<GenericObject*>(slot);
    EXPECT_EQ(generic->ObjectClassID, Original::kClassID);
    EXPECT_EQ(generic->ObjectIDValue, 0x9100u);
    // The skip-on-read member is not kept.
    EXPECT_EQ(generic->properties.GetCount(), 4u);
    EXPECT_EQ(generic->properties.FindByID(P("skipped")), nullptr);
    const struct {
        const char* name;
        uint32_t value;
    } kept[] = {{"moved", 1}, {"kept", 2}, {"retyped", 3}, {"removed", 4}};
    for (const auto& k : kept) {
        SCOPED_TRACE(k.name);
        const PropertyDescriptor* d = generic->properties.FindByID(P(k.name));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->flags, DynamicPropertiesSet::kDescriptorFlags);
        EXPECT_EQ(*static_cast<uint32_t*>(generic->properties.GetValueAddress(d)), k.value);
    }
    Object::Delete(generic);
}

TEST_F(Serializer, DynamicPropertiesRoundTrip) {
    WithExtras* w = MakeObject<WithExtras>(0x9200);
    w->base = 10;
    const PropertyDescriptor* a = w->extras.AddProperty(P("extraA"), 0, W(kTypeU32), 1);
    const PropertyDescriptor* b = w->extras.AddProperty(P("extraB"), 0, W(kTypeFloat), 1);
    // An enum a reader knows is written; one nobody registered is not.
    const PropertyDescriptor* known = w->extras.AddProperty(P("extraMood"), kMoodEnum.enumID, W(kTypeEnum), 1);
    const PropertyDescriptor* unknown = w->extras.AddProperty(P("extraLost"), P("NoSuchEnum"), W(kTypeEnum), 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(known, nullptr);
    ASSERT_NE(unknown, nullptr);
    *static_cast<uint32_t*>(w->extras.GetValueAddress(a)) = 123;
    *static_cast<float*>(w->extras.GetValueAddress(b)) = 2.5f;
    *static_cast<int32_t*>(w->extras.GetValueAddress(known)) = 9;
    *static_cast<int32_t*>(w->extras.GetValueAddress(unknown)) = 1;
    const std::vector<uint8_t> bytes = Write(w);
    ObjectManager::Get()->UnregisterObject(w);

    Object* slot = nullptr;
    ASSERT_TRUE(Read(bytes, &slot));
    ASSERT_NE(slot, nullptr);
    auto* r = static_cast<WithExtras*>(slot);
    EXPECT_EQ(r->base, 10u);
    ASSERT_EQ(r->extras.GetCount(), 3u);
    EXPECT_EQ(*static_cast<uint32_t*>(r->extras.GetValue(P("extraA"))), 123u);
    EXPECT_EQ(*static_cast<float*>(r->extras.GetValue(P("extraB"))), 2.5f);
    ASSERT_NE(r->extras.FindByID(P("extraMood")), nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(r->extras.GetValue(P("extraMood"))), 9);
    EXPECT_EQ(r->extras.FindByID(P("extraLost")), nullptr);
    Object::Delete(r);
    Object::Delete(w);
}

TEST_F(Serializer, ArraysRoundTrip) {
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "plain");
        Arrays* a = MakeObject<Arrays>(0x9300);
        for (uint32_t v : {5u, 6u, 7u})
            a->list.PushBack(v);
        a->names.PushBack(String("one"));
        a->names.PushBack(String());
        a->names.PushBack(String("three"));
        a->fixed[0] = 1;
        a->fixed[2] = 3;
        const std::vector<uint8_t> bytes = Write(a, swap);
        ObjectManager::Get()->UnregisterObject(a);
        Object* slot = nullptr;
        ASSERT_TRUE(Read(bytes, &slot, swap));
        auto* r = static_cast<Arrays*>(slot);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->list.GetSize(), 3u);
        EXPECT_EQ(r->list[2], 7u);
        ASSERT_EQ(r->names.GetSize(), 3u);
        EXPECT_STREQ(r->names[0].CStr(), "one");
        EXPECT_TRUE(r->names[1].IsEmpty());
        EXPECT_STREQ(r->names[2].CStr(), "three");
        EXPECT_EQ(r->fixed[0], 1);
        EXPECT_EQ(r->fixed[2], 3);
        Object::Delete(r);
        Object::Delete(a);
    }
}

namespace {

// A whole stream of one Arrays object (id 0) whose "list" property holds content.
std::vector<uint8_t> ListStream(const std::vector<uint8_t>& content) {
    std::vector<uint8_t> property;
    PutU32(property, P("list"));
    PutU32(property, 0);
    PutU32(property, PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeU32));
    property.push_back(0x0B);
    property.insert(property.end(), content.begin(), content.end());
    std::vector<uint8_t> properties = NodeBytes(property);
    std::vector<uint8_t> object = NodeBytes(properties);
    const std::vector<uint8_t> dynamic = NodeBytes({});
    object.insert(object.end(), dynamic.begin(), dynamic.end());
    std::vector<uint8_t> b = {0x10, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU32(b, 0); // name
    PutU32(b, 0); // id
    b.push_back(0);
    PutU32(b, Arrays::kClassID);
    const std::vector<uint8_t> framed = NodeBytes(object);
    b.insert(b.end(), framed.begin(), framed.end());
    return b;
}

} // namespace

TEST_F(Serializer, PatchedArraySequences) {
    auto u32 = [](std::initializer_list<uint32_t> words) {
        std::vector<uint8_t> b;
        for (uint32_t w : words)
            PutU32(b, w);
        return b;
    };
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> b;
        for (const auto& p : parts)
            b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> content;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"full list", join({{1}, u32({2, 8, 9})}), {8, 9}},
        {"insert then end", join({{3}, u32({1, 1, 50}), {0}}), {1, 50, 2, 3}},
        {"insert beyond the end appends, end of node ends", join({{3}, u32({1, 99, 60})}), {1, 2, 3, 60}},
        {"unknown code ignored", join({{7}, {3}, u32({1, 0, 40}), {0}}), {40, 1, 2, 3}},
        {"insert then delete of a missing member", join({{3}, u32({1, 2, 70}), {4}, u32({1, 12345}), {0}}),
         {1, 2, 70, 3}},
        {"modified member without its father is read and dropped", join({{2}, u32({1, 777, 55}), {0}}), {1, 2, 3}},
        {"patch then full list", join({{3}, u32({1, 0, 40}), {1}, u32({1, 4})}), {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Arrays* target = MakeObject<Arrays>(0);
        for (uint32_t v : {1u, 2u, 3u})
            target->list.PushBack(v);
        Object* slot = target;
        ASSERT_TRUE(Read(ListStream(c.content), &slot));
        ASSERT_EQ(slot, target);
        ASSERT_EQ(target->list.GetSize(), c.expected.size());
        for (uint32_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(target->list[i], c.expected[i]);
        Object::Delete(target);
    }
    // A patch count beyond the node fails cleanly.
    Arrays* target = MakeObject<Arrays>(0);
    Object* slot = target;
    EXPECT_FALSE(Read(ListStream(join({{3}, u32({1000000, 0, 1})})), &slot));
    Object::Delete(target);
}

TEST_F(Serializer, BlockAllocatorDescriptionFollowsItsFlag) {
    // The class has no description flag: "HaveBlockAllocator" stays false even
    // when a description is given.
    SingleU32* object = MakeObject<SingleU32>(0x1234);
    object->value = 7;
    PartialSerializationInfo description;
    description.AddRecord(PropertyTypeInfo{0, W(kTypeU32)}, 12);
    const auto withDescription = [object, &description](ObjectSerializer& s) {
        LoadInformation information;
        information.blockDescription = &description;
        s.SetCurrentObject(object);
        s.BeginStream(&information);
        Object* root = object;
        s.SerializeObject(&root, &information);
        s.EndStream();
    };
    std::vector<uint8_t> bytes;
    WriteStream(&bytes, withDescription);
    EXPECT_EQ(bytes.size(), 58u);
    // With the flag the description follows and reads back.
    SingleU32::s_classDescriptor.classFlags |= ClassDescriptor::kPartialSerialization;
    WriteStream(&bytes, withDescription);
    SingleU32::s_classDescriptor.classFlags &= ~ClassDescriptor::kPartialSerialization;
    ASSERT_EQ(bytes.size(), 58u + 2 + 1 + 4 + 12);
    EXPECT_EQ(bytes[10], 1);
    ObjectManager::Get()->UnregisterObject(object);
    PartialSerializationInfo read;
    Object* slot = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        LoadInformation information;
        information.blockDescription = &read;
        s.BeginStream(&information);
        s.SerializeObject(&slot, &information);
        EXPECT_FALSE(s.Failed());
    }
    ASSERT_EQ(read.records.GetSize(), 1u);
    EXPECT_EQ(read.records[0].count, 12u);
    EXPECT_EQ(read.records[0].type.typeWord, W(kTypeU32));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(static_cast<SingleU32*>(slot)->value, 7u);
    Object::Delete(slot);
    Object::Delete(object);
}

TEST_F(Serializer, UnregisteredClassIsSkippedExactly) {
    SingleU32* first = MakeObject<SingleU32>(0x9400);
    SingleU32* second = MakeObject<SingleU32>(0x9401);
    first->value = 1;
    second->value = 2;
    std::vector<uint8_t> bytes;
    WriteStream(&bytes, [first, second](ObjectSerializer& s) {
        s.SetCurrentObject(first);
        s.BeginStream(nullptr);
        for (Object* root : {static_cast<Object*>(first), static_cast<Object*>(second)})
            s.SerializeObject(&root, nullptr);
        s.EndStream();
    });
    Object::Delete(first);
    Object::Delete(second);
    // The first object's "Type" now names a class this program does not have.
    const uint32_t unknown = 0xDEADBEEF;
    std::memcpy(&bytes[21], &unknown, 4);

    Object* a = nullptr;
    Object* b = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        s.BeginStream(nullptr);
        EXPECT_TRUE(s.SerializeObject(&a, nullptr));
        EXPECT_TRUE(s.SerializeObject(&b, nullptr));
        EXPECT_FALSE(s.Failed());
        EXPECT_TRUE(reader.stream->IsEmpty());
    }
    EXPECT_EQ(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(static_cast<SingleU32*>(b)->value, 2u);
    Object::Delete(b);
}

TEST_F(Serializer, VersionSevenObjectsCarryTheirOwnVersion) {
    // Two objects: the first takes the stream's version 7, the second states its
    // own (5, whose pointer rules differ but whose u32 member reads the same).
    auto object = [](uint16_t ownVersion, bool first, ObjectID id, uint32_t value) {
        std::vector<uint8_t> b;
        if (!first)
            b.insert(b.end(), {uint8_t(ownVersion), 0});
        b.insert(b.end(), {1, 0}); // ClassVersion
        PutU32(b, 0);              // ObjectName
        PutU32(b, id);
        PutU32(b, 0); // InstanceOf
        PutU32(b, SingleU32::kClassID);
        std::vector<uint8_t> property;
        PutU32(property, P("value"));
        PutU32(property, 0);
        PutU32(property, W(kTypeU32));
        property.insert(property.end(), {1, 1}); // Final, Owned
        PutU32(property, value);
        std::vector<uint8_t> properties = NodeBytes(property);
        std::vector<uint8_t> body = NodeBytes(properties);
        const std::vector<uint8_t> dynamic = NodeBytes({});
        body.insert(body.end(), dynamic.begin(), dynamic.end());
        const std::vector<uint8_t> framed = NodeBytes(body);
        b.insert(b.end(), framed.begin(), framed.end());
        return b;
    };
    std::vector<uint8_t> bytes = {7, 0};
    const std::vector<uint8_t> a = object(7, true, 0x700, 70);
    const std::vector<uint8_t> b = object(5, false, 0x701, 71);
    bytes.insert(bytes.end(), a.begin(), a.end());
    bytes.insert(bytes.end(), b.begin(), b.end());
    Object* first = nullptr;
    Object* second = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        s.BeginStream(nullptr);
        EXPECT_EQ(s.GetVersion(), 7);
        EXPECT_TRUE(s.SerializeObject(&first, nullptr));
        EXPECT_TRUE(s.SerializeObject(&second, nullptr));
        EXPECT_EQ(s.GetVersion(), 7); // the stream's version again
        EXPECT_FALSE(s.Failed());
        EXPECT_TRUE(reader.stream->IsEmpty());
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<SingleU32*>(first)->value, 70u);
    EXPECT_EQ(static_cast<SingleU32*>(second)->value, 71u);
    Object::Delete(first);
    Object::Delete(second);
}

TEST_F(Serializer, ArrayOfInlineObjectsDropsThoseThatCannotBeCreated) {
    Arrays* a = MakeObject<Arrays>(0x9500);
    for (uint32_t v : {31u, 32u, 33u}) {
        SingleU32* element = MakeObject<SingleU32>(0);
        element->value = v;
        a->owned.PushBack(element);
    }
    std::vector<uint8_t> bytes = Write(a);
    ObjectManager::Get()->UnregisterObject(a);
    // The middle element's class becomes one this program does not have.
    ASSERT_EQ(RenameClass(bytes, SingleU32::kClassID, 0xDEADBEEF, 2), 1u);
    Object* slot = nullptr;
    ASSERT_TRUE(Read(bytes, &slot));
    auto* r = static_cast<Arrays*>(slot);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->owned.GetSize(), 2u);
    EXPECT_EQ(static_cast<SingleU32*>(r->owned[0])->value, 31u);
    EXPECT_EQ(static_cast<SingleU32*>(r->owned[1])->value, 33u);
    Object::Delete(r);
    Object::Delete(a);
}

namespace {

uint32_t TypeOfWord(uint32_t word) { return (word >> PropertyDescriptor::kTypeShift) & 0x3F; }

TEST_F(Serializer, BitFieldsAndMembersWithoutStorageRoundTrip) {
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "plain");
        Packed* p = MakeObject<Packed>(0);
        // on=1, level=11, wide=700, and bits no member covers.
        p->word = 1u | (11u << 3) | (700u << 12) | 0xC0000000u;
        p->scaleBacking = 1.25f;
        p->labelBacking.Assign("lamp");
        std::vector<uint8_t> bytes = Write(p, swap);
        Object::Delete(p);
        Packed* into = MakeObject<Packed>(0);
        into->word = 0x80000000u | (0x3u << 1); // kept: not a member's bits
        Object* slot = into;
        ASSERT_TRUE(Read(bytes, &slot, swap));
        ASSERT_EQ(slot, into);
        EXPECT_EQ(into->word, 0x80000000u | (0x3u << 1) | 1u | (11u << 3) | (700u << 12));
        EXPECT_EQ(into->scaleBacking, 1.25f); // through getter (x2) and setter (/2)
        EXPECT_STREQ(into->labelBacking.CStr(), "lamp");
        Object::Delete(into);
    }
}

TEST_F(Serializer, PlainStoredMembersReadIntoBitFieldsAndSetters) {
    PackedOld* o = MakeObject<PackedOld>(0);
    o->on = 1;
    o->level = 0x1D; // wider than the 4-bit field: only the low bits land
    o->wide = 1023;
    o->scale = 6;
    o->label.Assign("door");
    std::vector<uint8_t> bytes = Write(o);
    Object::Delete(o);
    RenameClass(bytes, PackedOld::kClassID, Packed::kClassID);
    Packed* into = MakeObject<Packed>(0);
    into->word = 0xF0000000u;
    Object* slot = into;
    ASSERT_TRUE(Read(bytes, &slot));
    ASSERT_EQ(slot, into);
    EXPECT_EQ(into->word, 0xF0000000u | 1u | (0xDu << 3) | (1023u << 12));
    EXPECT_EQ(into->scaleBacking, 3.0f); // s32 6 converted to float, then the setter
    EXPECT_STREQ(into->labelBacking.CStr(), "door");
    Object::Delete(into);
}

TEST_F(Serializer, InlineObjectsOfAGenericObjectBecomePlaceholders) {
    InlineHolder* h = MakeObject<InlineHolder>(0x9300);
    h->count = 4;
    h->inner.value = 77;
    const std::vector<uint8_t> bytes = Write(h);
    Object::Delete(h);

    Object* slot = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        s.BeginStream(nullptr);
        EXPECT_TRUE(s.ReadGenericObject(&slot, true, true));
        EXPECT_FALSE(s.Failed());
        EXPECT_EQ(reader.backend->GetDepth(), 0u);
    }
    ASSERT_NE(slot, nullptr);
    auto* generic = static_cast<GenericObject*>(slot);
    ASSERT_EQ(generic->properties.GetCount(), 2u);
    const PropertyDescriptor* inner = generic->properties.FindByID(P("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner->typeWord & PropertyDescriptor::kGenericValue, 0u);
    auto* placeholder = static_cast<GenericObject*>(generic->properties.GetValueAddress(inner));
    EXPECT_EQ(placeholder->ObjectClassID, SingleU32::kClassID);
    const PropertyDescriptor* value = placeholder->properties.FindByID(P("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*static_cast<uint32_t*>(placeholder->properties.GetValueAddress(value)), 77u);
    Object::Delete(generic);
}

TEST_F(Serializer, PeekObjectInfoReadsOnlyTheFirstHeader) {
    SingleU32* o = MakeObject<SingleU32>(0);
    o->value = 5;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteStream(&bytes, [o](ObjectSerializer& s) {
        s.SetCurrentObject(o);
        s.BeginStream(nullptr);
        s.BeginObject("SingleU32", "lamp-01", SingleU32::kClassID, 0x4242, 0);
        s.MemberProperty(o, &g_single[0]);
        s.EndObject();
        s.EndStream();
    }));
    Object::Delete(o);

    struct Case {
        const char* name;
        size_t length;
        bool ok;
    } cases[] = {{"whole", bytes.size(), true}, {"header cut", 30, false}, {"empty", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassID classID = 1;
        ObjectID id = 1, father = 1;
        String name;
        uint16_t version = 1;
        uint8_t instancing = 9;
        {
            StreamReader reader(bytes, {}, c.length);
            EXPECT_EQ(reader.serializer.PeekObjectInfo(&classID, &id, &father, &name, &version, &instancing), c.ok);
        }
        if (c.ok) {
            EXPECT_EQ(classID, SingleU32::kClassID);
            EXPECT_EQ(id, 0x4242u);
            EXPECT_STREQ(name.CStr(), "lamp-01");
            EXPECT_EQ(instancing, 0u);
        } else {
            EXPECT_EQ(classID, 0u);
            EXPECT_EQ(id, 0u);
        }
        EXPECT_EQ(father, 0u);
    }
}

TEST_F(Serializer, InlineObjectsAreCreatedInTheLoadBlock) {
    AllTypes* a = MakeObject<AllTypes>(0);
    SingleU32* owned = MakeObject<SingleU32>(0);
    owned->value = 8;
    a->owned = owned;
    const std::vector<uint8_t> bytes = Write(a);
    a->owned = nullptr;
    Object::Delete(owned);
    Object::Delete(a);

    Engine::LoadBlockAllocator block;
    ASSERT_TRUE(block.Init(0, 0, 0, 4096, 4096));
    const auto* base = static_cast<const uint8_t*>(block.GetBase());
    const auto inBlock = [base](const void* p) {
        const auto* at = static_cast<const uint8_t*>(p);
        return at >= base && at < base + 8192;
    };
    Object* slot = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        EXPECT_EQ(s.CreateObject(P("NoSuchClass"), 0), nullptr);
        EXPECT_EQ(s.CreateObjectOfClass(nullptr, 0), nullptr);
        s.SetLoadBlockAllocator(&block);
        s.BeginStream(nullptr);
        s.SerializeObject(&slot, nullptr);
        EXPECT_FALSE(s.Failed());
    }
    ASSERT_NE(slot, nullptr);
    auto* r = static_cast<AllTypes*>(slot);
    // The root is reached by no inline pointer: the heap. Its inline target: the block.
    EXPECT_FALSE(inBlock(r));
    ASSERT_NE(r->owned, nullptr);
    EXPECT_TRUE(inBlock(r->owned));
    EXPECT_EQ(static_cast<SingleU32*>(r->owned)->value, 8u);
    r->owned->~Object(); // block memory goes back with the block
    r->owned = nullptr;
    Object::Delete(r);
}

TEST_F(Serializer, StoredTypesConvertAndAdaptByKind) {
    constexpr ClassID kSingle = SingleU32::kClassID;
    constexpr ClassID kManaged = ManagedObject::kClassID;
    constexpr uint32_t kBigPtr = PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeObjectPtr);
    constexpr uint32_t kBigBasePtr = PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeBaseObjectPtr);
    const uint32_t mood = kMoodEnum.enumID;
    const struct {
        const char* name;
        PropertyTypeInfo stored, declared;
        bool convertible;
    } cases[] = {
        {"same", {0, W(kTypeU32)}, {0, W(kTypeU32)}, true},
        {"number", {0, W(kTypeS32)}, {0, W(kTypeFloat)}, true},
        {"array against plain", {0, PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeU32)}, {0, W(kTypeU32)}, false},
        {"derived pointer into base", {kSingle, W(kTypeObjectPtr)}, {kManaged, W(kTypeObjectPtr)}, true},
        {"base pointer into derived", {kManaged, W(kTypeObjectPtr)}, {kSingle, W(kTypeObjectPtr)}, false},
        {"Object into ManagedObject", {ClassDescriptor::kObjectID, W(kTypeObjectPtr)}, {kManaged, W(kTypeObjectPtr)}, true},
        {"unregistered class", {P("Gone"), W(kTypeObjectPtr)}, {kManaged, W(kTypeObjectPtr)}, false},
        {"same enum", {mood, W(kTypeEnum)}, {mood, W(kTypeEnum) | 1}, true},
        {"handle into float", {0, W(kTypeHandle)}, {0, W(kTypeFloat)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectSerializer::AreTypesConvertible(c.stored, c.declared), c.convertible);
    }

    PropertyTypeInfo adapted = ObjectSerializer::AdaptTypeInfo({kSingle, W(kTypeObjectPtr)}, kManaged, W(kTypeBaseObjectPtr));
    EXPECT_EQ(TypeOfWord(adapted.typeWord), uint32_t(kTypeBaseObjectPtr));
    EXPECT_EQ(adapted.valueClassID, kManaged);
    adapted = ObjectSerializer::AdaptTypeInfo({kSingle, kBigPtr}, kManaged, kBigBasePtr);
    EXPECT_EQ(adapted.typeWord, kBigPtr - (kTypeObjectPtr << 23) + (kTypeBaseObjectPtr << 23));
    // Other kinds stay as stored.
    adapted = ObjectSerializer::AdaptTypeInfo({0, W(kTypeS32)}, 0, W(kTypeFloat));
    EXPECT_EQ(adapted.typeWord, W(kTypeS32));
    adapted = ObjectSerializer::AdaptTypeInfo({kSingle, W(kTypeObjectPtr)}, kManaged, W(kTypeHandle));
    EXPECT_EQ(adapted.typeWord, W(kTypeObjectPtr));
    EXPECT_EQ(adapted.valueClassID, kSingle);
}

TEST_F(Serializer, PlainArrayElementsTakeLoadBlockStorage) {
    Arrays* a = MakeObject<Arrays>(0);
    for (uint32_t v : {5u, 6u, 7u})
        a->list.PushBack(v);
    a->names.PushBack(String("one"));
    const std::vector<uint8_t> bytes = Write(a);
    Object::Delete(a);

    for (const uint32_t room : {4096u, 8u}) {
        SCOPED_TRACE(room);
        Engine::LoadBlockAllocator block;
        ASSERT_TRUE(block.Init(0, 0, room, room, room));
        const auto* base = static_cast<const uint8_t*>(block.GetBase());
        const auto inBlock = [base, room](const void* p) {
            const auto* at = static_cast<const uint8_t*>(p);
            return at >= base && at < base + 3 * room;
        };
        Object* slot = nullptr;
        {
            StreamReader reader(bytes);
            ObjectSerializer& s = reader.serializer;
            s.SetLoadBlockAllocator(&block);
            s.BeginStream(nullptr);
            s.SerializeObject(&slot, nullptr);
            EXPECT_FALSE(s.Failed());
        }
        auto* r = static_cast<Arrays*>(slot);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->list.GetSize(), 3u);
        EXPECT_EQ(r->list[0], 5u);
        EXPECT_EQ(r->list[2], 7u);
        // Too little room: the heap serves.
        EXPECT_EQ(inBlock(r->list.GetData()), room == 4096u);
        // Strings own memory of their own: never in the block.
        ASSERT_EQ(r->names.GetSize(), 1u);
        EXPECT_FALSE(inBlock(r->names.GetData()));
        EXPECT_STREQ(r->names[0].CStr(), "one");
        Object::Delete(r);
    }
}

} // namespace

namespace {

// One object written and read back through a serializer of the given mode.
std::vector<uint8_t> WriteInMode(Object* object, int32_t mode) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteObject(object, &bytes, {.mode = mode}));
    return bytes;
}

bool ReadInMode(const std::vector<uint8_t>& bytes, Object** slot, int32_t mode, size_t* left) {
    StreamReader reader(bytes, {.mode = mode});
    const bool ok = reader.ReadObject(slot);
    *left = reader.backend->GetDepth();
    return ok;
}

} // namespace

TEST_F(Serializer, ModeThreeArraysLeaveToolClassObjectsOutOfCountAndValues) {
    ClassDescriptor& tool = InlineHolder::s_classDescriptor;
    const uint32_t savedFlags = tool.classFlags;
    struct Case {
        const char* name;
        int32_t mode;
        bool toolFlag;
        uint32_t expected;
    } cases[] = {
        {"mode 3, tool class", 3, true, 2},
        {"mode 3, ordinary class", 3, false, 3},
        {"mode 0, tool class", 0, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.classFlags = c.toolFlag ? (savedFlags | ClassDescriptor::kToolClass) : savedFlags;
        Arrays* a = MakeObject<Arrays>(0x9700);
        SingleU32* first = MakeObject<SingleU32>(0);
        first->value = 41;
        InlineHolder* middle = MakeObject<InlineHolder>(0);
        middle->count = 9;
        SingleU32* last = MakeObject<SingleU32>(0);
        last->value = 43;
        a->owned.PushBack(first);
        a->owned.PushBack(middle);
        a->owned.PushBack(last);
        const std::vector<uint8_t> bytes = WriteInMode(a, c.mode);
        ObjectManager::Get()->UnregisterObject(a);
        Object* slot = nullptr;
        size_t depth = 1;
        EXPECT_TRUE(ReadInMode(bytes, &slot, c.mode, &depth));
        EXPECT_EQ(depth, 0u);
        auto* r = static_cast<Arrays*>(slot);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->owned.GetSize(), c.expected);
        EXPECT_EQ(static_cast<SingleU32*>(r->owned[0])->value, 41u);
        EXPECT_EQ(static_cast<SingleU32*>(r->owned[c.expected - 1])->value, 43u);
        Object::Delete(r);
        Object::Delete(a);
    }
    tool.classFlags = savedFlags;
}

// A class holding a dynamic array of objects stored inline.
class InlineList : public ManagedObject {
    KV_REFLECTED_CLASS(InlineList)
public:
    BigArray<SingleU32> items;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace {
PropertyDescriptor g_inlineList[] = {
    {kSaved, P("items"), SingleU32::kClassID, PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeObject),
     L(offsetof(InlineList, items)), nullptr, nullptr, 0},
};
} // namespace
#pragma GCC diagnostic pop

constinit ClassDescriptor InlineList::s_classDescriptor =
    Engine::DescribeClass<InlineList>("InlineList", ManagedObject::kClassID, 0, g_inlineList, 1);
void InlineList::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

TEST_F(Serializer, InlineObjectArraysOfAGenericObjectBecomePlaceholderArrays) {
    // The holder's class is unknown to the reader, so its array is kept as placeholders.
    InlineList* list = MakeObject<InlineList>(0x9800);
    for (uint32_t v : {51u, 52u, 53u}) {
        SingleU32 element;
        element.value = v;
        list->items.PushBack(element);
    }
    const std::vector<uint8_t> bytes = Write(list);
    Object::Delete(list);

    Object* slot = nullptr;
    {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        s.BeginStream(nullptr);
        EXPECT_TRUE(s.ReadGenericObject(&slot, true, true));
        EXPECT_FALSE(s.Failed());
        EXPECT_EQ(reader.backend->GetDepth(), 0u);
    }
    ASSERT_NE(slot, nullptr);
    auto* generic = static_cast<GenericObject*>(slot);
    const PropertyDescriptor* items = generic->properties.FindByID(P("items"));
    ASSERT_NE(items, nullptr);
    EXPECT_NE(items->typeWord & PropertyDescriptor::kGenericValue, 0u);
    auto* array = static_cast<BigArray<GenericObject>*>(generic->properties.GetValueAddress(items));
    ASSERT_EQ(array->GetSize(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        GenericObject& placeholder = (*array)[i];
        EXPECT_EQ(placeholder.ObjectClassID, SingleU32::kClassID);
        const PropertyDescriptor* value = placeholder.properties.FindByID(P("value"));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*static_cast<uint32_t*>(placeholder.properties.GetValueAddress(value)), 51u + i);
    }
    Object::Delete(generic);
}

// The same member before and after it was changed from a checked to a base pointer.
class PointerBefore : public ManagedObject {
    KV_REFLECTED_CLASS(PointerBefore)
public:
    Object* peer = nullptr;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

class PointerAfter : public ManagedObject {
    KV_REFLECTED_CLASS(PointerAfter)
public:
    Object* peer = nullptr;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers<BaseMembers::kIncluded>(this, s); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace {
PropertyDescriptor g_pointerBefore[] = {
    {kSaved, P("peer"), SingleU32::kClassID, W(kTypeObjectPtr), L(offsetof(PointerBefore, peer)), nullptr, nullptr, 0},
};
PropertyDescriptor g_pointerAfter[] = {
    {kSaved, P("peer"), SingleU32::kClassID, W(kTypeBaseObjectPtr), L(offsetof(PointerAfter, peer)), nullptr, nullptr,
     0},
};
} // namespace
#pragma GCC diagnostic pop

constinit ClassDescriptor PointerBefore::s_classDescriptor =
    Engine::DescribeClass<PointerBefore>("PointerBefore", ManagedObject::kClassID, 0, g_pointerBefore, 1);
constinit ClassDescriptor PointerAfter::s_classDescriptor =
    Engine::DescribeClass<PointerAfter>("PointerAfter", ManagedObject::kClassID, 0, g_pointerAfter, 1);
void PointerBefore::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void PointerAfter::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

TEST_F(Serializer, RetypedPointerMembersTakeTheirPendingLink) {
    PointerBefore::RegisterClass();
    PointerAfter::RegisterClass();
    SingleU32* peer = MakeObject<SingleU32>(0x9A01);
    peer->value = 61;
    PointerBefore* before = MakeObject<PointerBefore>(0x9A02);
    before->peer = peer;
    std::vector<uint8_t> bytes = Write(before);
    Object::Delete(before);
    RenameClass(bytes, PointerBefore::kClassID, PointerAfter::kClassID);
    // The peer is unknown while its holder is read, so the link waits in the queue
    // until the peer is known again at the flush.
    ObjectManager::Get()->UnregisterObject(peer);
    Object* slot = nullptr;
    {
        StreamReader reader(bytes);
        ObjectLinkQueue* queue = ObjectLinkQueue::Get();
        ObjectSerializer& s = reader.serializer;
        queue->PushSerializer(&s);
        s.BeginStream(nullptr);
        s.SerializeObject(&slot, nullptr);
        EXPECT_FALSE(s.Failed());
        ObjectManager::Get()->RegisterID(peer, 0x9A01);
        queue->PopSerializer();
    }
    auto* after = static_cast<PointerAfter*>(slot);
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->GetClassID(), PointerAfter::kClassID);
    // The link was queued for a temporary; it must have been moved to the member.
    EXPECT_EQ(after->peer, peer);
    Object::Delete(after);
    Object::Delete(peer);
}
