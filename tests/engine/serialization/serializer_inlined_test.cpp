// Stored properties whose member moved into a member object of the class (an
// embedded value, an embedded object, an owned pointee, a member stored
// indirectly): each old layout is written, renamed to the new class in the
// stream and read back through the binary back-end.

#include "engine/serialization/serializertesting.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/genericobject.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/objectserializer.h"
#include "system/math/crc32.h"
#include "system/math/vector3.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

using namespace SerializerTesting;

namespace {

template <typename T>
void ExchangeValue(void* object, ObjectSerializer* s) {
    ExchangeMembers(static_cast<T*>(object), s);
}

} // namespace

// The layout every stored property was written from.
class InOld : public ManagedObject {
    KV_REFLECTED_CLASS(InOld)
public:
    uint32_t before = 1;
    uint32_t speed = 11;
    int32_t ratio = -7;
    uint32_t hidden = 13;
    uint32_t skipped = 17;
    alignas(16) zefVector3 tone{1.0f, 2.0f, 3.0f};
    uint32_t mass = 21;
    uint32_t load = 31;
    uint32_t depth = 41;
    uint32_t gone = 51;
    uint32_t after = 2;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// A value class that took over members.
struct InPart {
    KV_VALUE_CLASS(InPart)
public:
    uint32_t speed = 0;
    float ratio = 0.0f;
    uint32_t hidden = 99;
    uint32_t skipped = 98;
    uint32_t tone = 97;
    uint32_t kept = 77;
};

struct InDeep {
    KV_VALUE_CLASS(InDeep)
public:
    uint32_t depth = 0;
};

// An object class that took over a member, embedded and by owned pointer.
class InBody : public ManagedObject {
    KV_REFLECTED_CLASS(InBody)
public:
    uint32_t mass = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

class InLoad : public ManagedObject {
    KV_REFLECTED_CLASS(InLoad)
public:
    uint32_t load = 0;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// The holder of a member stored indirectly: the block's address follows the first word.
struct InHolder {
    uint32_t word = 0;
    uint32_t pad = 0;
    char* block = nullptr;
    void* handler = nullptr;
    uint32_t ownerOffset = 0;
};

struct InBlock {
    uint32_t leading[3] = {};
    InDeep deep;
};

class InNew : public ManagedObject {
    KV_REFLECTED_CLASS(InNew)
public:
    uint32_t before = 0;
    InPart part;
    uint32_t spare = 5;
    InBody body;
    InLoad* loader = nullptr;
    InHolder holder;
    InBlock block;
    // Same value class as part, but not marked inlined: never searched.
    InPart plain;
    uint32_t after = 0;
    InNew() : loader(static_cast<InLoad*>(Engine::CreateInstance<InLoad>(0, nullptr))) {
        holder.block = reinterpret_cast<char*>(&block);
    }
    ~InNew() override { Object::Delete(loader); }
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr uint32_t kInlined = kSaved | PropertyDescriptor::kInlined;

#define KV_OLD(name, type) {kSaved, P(#name), 0, W(type), L(offsetof(InOld, name)), nullptr, nullptr, 0}
PropertyDescriptor g_old[] = {
    KV_OLD(before, kTypeU32), KV_OLD(speed, kTypeU32), KV_OLD(ratio, kTypeS32),   KV_OLD(hidden, kTypeU32),
    // Written with the skip-on-read header bit.
    {kSaved | PropertyDescriptor::kNotFromBlockBinary, P("skipped"), 0, W(kTypeU32), L(offsetof(InOld, skipped)),
     nullptr, nullptr, 0},
    KV_OLD(tone, kTypeVector3), KV_OLD(mass, kTypeU32),  KV_OLD(load, kTypeU32),   KV_OLD(depth, kTypeU32),
    KV_OLD(gone, kTypeU32),   KV_OLD(after, kTypeU32),
};
#undef KV_OLD

PropertyDescriptor g_part[] = {
    {kSaved, P("speed"), 0, W(kTypeU32), L(offsetof(InPart, speed)), nullptr, nullptr, 0},
    {kSaved, P("ratio"), 0, W(kTypeFloat), L(offsetof(InPart, ratio)), nullptr, nullptr, 0},
    // Not serialized any more.
    {0, P("hidden"), 0, W(kTypeU32), L(offsetof(InPart, hidden)), nullptr, nullptr, 0},
    {kSaved, P("skipped"), 0, W(kTypeU32), L(offsetof(InPart, skipped)), nullptr, nullptr, 0},
    {kSaved, P("tone"), 0, W(kTypeU32), L(offsetof(InPart, tone)), nullptr, nullptr, 0},
    {kSaved, P("kept"), 0, W(kTypeU32), L(offsetof(InPart, kept)), nullptr, nullptr, 0},
};
PropertyDescriptor g_inDeep[] = {{kSaved, P("depth"), 0, W(kTypeU32), L(offsetof(InDeep, depth)), nullptr, nullptr, 0}};
PropertyDescriptor g_inBody[] = {{kSaved, P("mass"), 0, W(kTypeU32), L(offsetof(InBody, mass)), nullptr, nullptr, 0}};
PropertyDescriptor g_load[] = {{kSaved, P("load"), 0, W(kTypeU32), L(offsetof(InLoad, load)), nullptr, nullptr, 0}};
PropertyDescriptor g_new[] = {
    {kSaved, P("before"), 0, W(kTypeU32), L(offsetof(InNew, before)), nullptr, nullptr, 0},
    {kInlined, P("part"), InPart::kClassID, W(kTypeBaseObject), L(offsetof(InNew, part)), nullptr, nullptr, 0},
    {kSaved, P("spare"), 0, W(kTypeU32), L(offsetof(InNew, spare)), nullptr, nullptr, 0},
    {kInlined, P("body"), InBody::kClassID, W(kTypeObject), L(offsetof(InNew, body)), nullptr, nullptr, 0},
    {kInlined | PropertyDescriptor::kOwnsPointer, P("loader"), InLoad::kClassID, W(kTypeObjectPtr),
     L(offsetof(InNew, loader)), nullptr, nullptr, 0},
    {kInlined | PropertyDescriptor::kIndirect, P("deep"), InDeep::kClassID, W(kTypeBaseObject),
     L(offsetof(InNew, holder), offsetof(InBlock, deep)), nullptr, nullptr, 0},
    {kSaved, P("plain"), InPart::kClassID, W(kTypeBaseObject), L(offsetof(InNew, plain)), nullptr, nullptr, 0},
    {kSaved, P("after"), 0, W(kTypeU32), L(offsetof(InNew, after)), nullptr, nullptr, 0},
};

constexpr ClassDescriptor DescribeWithSerialize(ClassDescriptor d, ClassDescriptor::SerializeFunction serialize) {
    d.serialize = serialize;
    return d;
}

} // namespace

#pragma GCC diagnostic pop

constinit ClassDescriptor InOld::s_classDescriptor =
    Engine::DescribeClass<InOld>("InOld", ManagedObject::kClassID, 0, g_old, 11);
constinit ClassDescriptor InPart::s_classDescriptor =
    DescribeWithSerialize(Engine::DescribeValueClass<InPart>("InPart", 0, g_part, 6), &ExchangeValue<InPart>);
constinit ClassDescriptor InDeep::s_classDescriptor =
    DescribeWithSerialize(Engine::DescribeValueClass<InDeep>("InDeep", 0, g_inDeep, 1), &ExchangeValue<InDeep>);
constinit ClassDescriptor InBody::s_classDescriptor =
    Engine::DescribeClass<InBody>("InBody", ManagedObject::kClassID, 0, g_inBody, 1);
constinit ClassDescriptor InLoad::s_classDescriptor =
    Engine::DescribeClass<InLoad>("InLoad", ManagedObject::kClassID, 0, g_load, 1);
constinit ClassDescriptor InNew::s_classDescriptor =
    Engine::DescribeClass<InNew>("InNew", ManagedObject::kClassID, 0, g_new, 8);
void InOld::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void InPart::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void InDeep::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void InBody::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void InLoad::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void InNew::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

class SerializerInlined : public ::testing::Test {
protected:
    // Nothing is loaded through the link queue or the data loader here.
    static constexpr ObjectModelParts kParts = {.linkQueue = false, .dataLoader = false};

    void SetUp() override {
        StartObjectModel({&InOld::RegisterClass, &InPart::RegisterClass, &InDeep::RegisterClass,
                          &InBody::RegisterClass, &InLoad::RegisterClass, &InNew::RegisterClass},
                         kParts);
    }
    void TearDown() override { StopObjectModel(kParts); }

    // The old object as a stream that names the new class.
    static std::vector<uint8_t> WriteOldAsNew() {
        Object* object = Engine::CreateInstance<InOld>(0, nullptr);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObject(object, &bytes));
        Object::Delete(object);
        RenameClass(bytes, InOld::kClassID, InNew::kClassID);
        return bytes;
    }

    // Reads into the given object; every node closed and every byte used.
    static bool Read(const std::vector<uint8_t>& bytes, Object* into) {
        StreamReader reader(bytes);
        Object* slot = into;
        return reader.ReadObject(&slot) && slot == into && reader.AllRead();
    }
};

} // namespace

TEST_F(SerializerInlined, StoredPropertiesOfMovedMembersLandInTheMemberObjectThatDeclaresThem) {
    const std::vector<uint8_t> bytes = WriteOldAsNew();
    auto* object = static_cast<InNew*>(Engine::CreateInstance<InNew>(0, nullptr));
    object->plain.speed = 3;
    ASSERT_TRUE(Read(bytes, object));
    const struct Case {
        const char* name;
        std::function<double(const InNew&)> value;
        double expected;
    } cases[] = {
        // Declared by the class itself, around the moved ones.
        {"before", [](const InNew& o) { return o.before; }, 1},
        {"after", [](const InNew& o) { return o.after; }, 2},
        // Into an embedded value, identical and converted.
        {"value member", [](const InNew& o) { return o.part.speed; }, 11},
        {"converted S32 into Float", [](const InNew& o) { return o.part.ratio; }, -7.0},
        // Into an embedded object, an owned pointee and a value stored indirectly.
        {"embedded object", [](const InNew& o) { return o.body.mass; }, 21},
        {"pointee", [](const InNew& o) { return o.loader->load; }, 31},
        {"indirect member", [](const InNew& o) { return o.block.deep.depth; }, 41},
        // Skipped: not serialized, skip-on-read header, not convertible.
        {"not serialized", [](const InNew& o) { return o.part.hidden; }, 99},
        {"skip on read", [](const InNew& o) { return o.part.skipped; }, 98},
        {"Vector3 into U32", [](const InNew& o) { return o.part.tone; }, 97},
        // Members nothing was stored for keep their values.
        {"member in between", [](const InNew& o) { return o.spare; }, 5},
        {"inner member not stored", [](const InNew& o) { return o.part.kept; }, 77},
        {"member not marked inlined", [](const InNew& o) { return o.plain.speed; }, 3},
        {"block before the indirect value", [](const InNew& o) { return o.block.leading[2]; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value(*object), c.expected);
    }
    Object::Delete(object);
}

TEST_F(SerializerInlined, WithoutAMemberObjectThePropertyIsSkippedOrKeptAsBefore) {
    const std::vector<uint8_t> bytes = WriteOldAsNew();
    // No pointee to take the moved member: skipped, the rest still read.
    auto* object = static_cast<InNew*>(Engine::CreateInstance<InNew>(0, nullptr));
    Object::Delete(object->loader);
    object->loader = nullptr;
    ASSERT_TRUE(Read(bytes, object));
    EXPECT_EQ(object->part.speed, 11u);
    EXPECT_EQ(object->after, 2u);
    Object::Delete(object);

    // A generic object keeps every stored property, moved ones included.
    GenericObject* generic = static_cast<GenericObject*>(Engine::CreateInstance<GenericObject>(0, nullptr));
    {
        StreamReader reader(bytes);
        reader.serializer.BeginStream(nullptr);
        Object* slot = generic;
        EXPECT_TRUE(reader.serializer.ReadGenericObject(&slot, true, false));
    }
    for (const char* name : {"speed", "load", "depth", "gone"}) {
        SCOPED_TRACE(name);
        const void* value = generic->properties.GetValue(P(name));
        ASSERT_NE(value, nullptr);
    }
    EXPECT_EQ(*static_cast<const uint32_t*>(generic->properties.GetValue(P("load"))), 31u);
    Object::Delete(generic);
}
