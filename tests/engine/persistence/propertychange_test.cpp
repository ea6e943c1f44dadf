#include "support/bytesource.h"
#include "engine/object/objecttestclasses.h"
#include "engine/persistence/pathtestclasses.h"

#include "engine/serialization/binaryserializerbackend.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/serialization/memorystream.h"
#include "engine/object/objectmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/persistence/propertychangewriter.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/string.h"

#include <gtest/gtest.h>

#include <vector>

// Embedded value classes two levels deep, a value class found by id, and an
// object with members of every kind a change stream carries.
struct Deep {
    KV_VALUE_CLASS(Deep)
public:
    uint16_t b = 0;
};

struct Inner {
    KV_VALUE_CLASS(Inner)
public:
    int32_t a = 0;
    Deep deep;
};

struct Tint {
    KV_VALUE_CLASS(Tint)
public:
    uint8_t r = 0;
};

class ChangeTarget : public ManagedObject {
    KV_REFLECTED_CLASS(ChangeTarget)
public:
    int32_t count = 0;
    float speed = 0;
    String name;
    LString title;
    Handle target;
    Inner inner;
    SmallArray<int32_t> list;
};

namespace {

PropertyDescriptor DescribeChange(const char* name, uint32_t typeWord, const void* object, const void* member,
                            ClassID valueClass = 0) {
    const uint32_t offset = uint32_t(static_cast<const char*>(member) - static_cast<const char*>(object));
    PropertyDescriptor d{PropertyDescriptor::kSaved, Crc32::HashString(name), valueClass, typeWord,
                         PropertyDescriptor::MakeLocation(offset), nullptr, nullptr, 0};
    d.Prepare();
    return d;
}

PropertyDescriptor g_deep[1];
PropertyDescriptor g_inner[2];
PropertyDescriptor g_tint[1];
PropertyDescriptor g_target[7];

uint32_t NameId(const char* name) { return Crc32::HashString(name); }

} // namespace

constinit ClassDescriptor Deep::s_classDescriptor = Engine::DescribeValueClass<Deep>("Deep", 0, g_deep, 1);
constinit ClassDescriptor Inner::s_classDescriptor = Engine::DescribeValueClass<Inner>("Inner", 0, g_inner, 2);
constinit ClassDescriptor Tint::s_classDescriptor = Engine::DescribeValueClass<Tint>("Tint", 0, g_tint, 1);
constinit ClassDescriptor ChangeTarget::s_classDescriptor =
    Engine::DescribeClass<ChangeTarget>("ChangeTarget", ManagedObject::kClassID, 0, g_target, 7);

void Deep::RegisterClass() {
    const Deep p;
    g_deep[0] = DescribeChange("b", PropertyDescriptor::MakeTypeWord(kTypeU16), &p, &p.b);
    ClassManager::RegisterClass(&s_classDescriptor);
}
void Inner::RegisterClass() {
    const Inner p;
    g_inner[0] = DescribeChange("a", PropertyDescriptor::MakeTypeWord(kTypeS32), &p, &p.a);
    g_inner[1] = DescribeChange("deep", PropertyDescriptor::MakeTypeWord(kTypeBaseObject), &p, &p.deep, Deep::kClassID);
    ClassManager::RegisterClass(&s_classDescriptor);
}
void Tint::RegisterClass() {
    const Tint p;
    g_tint[0] = DescribeChange("r", PropertyDescriptor::MakeTypeWord(kTypeU8), &p, &p.r);
    ClassManager::RegisterClass(&s_classDescriptor);
}
void ChangeTarget::RegisterClass() {
    const ChangeTarget p;
    g_target[0] = DescribeChange("count", PropertyDescriptor::MakeTypeWord(kTypeS32), &p, &p.count);
    g_target[1] = DescribeChange("speed", PropertyDescriptor::MakeTypeWord(kTypeFloat), &p, &p.speed);
    g_target[2] = DescribeChange("name", PropertyDescriptor::MakeTypeWord(kTypeString), &p, &p.name);
    g_target[3] = DescribeChange("title", PropertyDescriptor::MakeTypeWord(kTypeLString), &p, &p.title);
    g_target[4] = DescribeChange("target", PropertyDescriptor::MakeTypeWord(kTypeHandle), &p, &p.target);
    g_target[5] = DescribeChange("inner", PropertyDescriptor::MakeTypeWord(kTypeBaseObject), &p, &p.inner, Inner::kClassID);
    g_target[6] = DescribeChange("list", PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeS32), &p, &p.list);
    ClassManager::RegisterClass(&s_classDescriptor);
}

namespace {

const PropertyDescriptor* Prop(const ClassDescriptor* cls, const char* name) {
    return ClassDescriptor::FindProperty(cls, NameId(name));
}

struct Streams {
    std::vector<uint8_t> references;
    std::vector<uint8_t> values;
    uint32_t count = 0;
};

class ChangeStream : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        RegisterTestClasses();
        RegisterPathTestClasses();
        Deep::RegisterClass();
        Inner::RegisterClass();
        Tint::RegisterClass();
        ChangeTarget::RegisterClass();
        ClassManager::Validate();
        LoadedObjectMap::Create();
    }
    void TearDown() override {
        LoadedObjectMap::Destroy();
        Engine::ObjectModel::ShutDown();
    }

    // Runs the writer over two memory streams and hands back their bytes.
    template <typename Body>
    static Streams Capture(Body body) {
        auto* references = BinarySerializerBackend::Create(new MemoryStream(64, 256, true));
        auto* values = BinarySerializerBackend::Create(new MemoryStream(64, 256, true));
        Streams out;
        {
            PropertyChangeWriter writer(references, values, 0, false, false);
            writer.WriteVersions();
            body(writer);
            out.count = writer.GetRecordCount();
        }
        const uint8_t* data;
        uint32_t size;
        static_cast<MemoryStream*>(references->GetStream())->GetWritten(&data, &size);
        out.references.assign(data, data + size);
        static_cast<MemoryStream*>(values->GetStream())->GetWritten(&data, &size);
        out.values.assign(data, data + size);
        delete references;
        delete values;
        return out;
    }

    // Both passes; the result of the apply pass.
    static bool Restore(const Streams& streams, PropertyChangeWriter** keep = nullptr) {
        MemoryStream identity(streams.references.data(), uint32_t(streams.references.size()), false);
        auto* references = BinarySerializerBackend::Create(
            new MemoryStream(streams.references.data(), uint32_t(streams.references.size()), false));
        auto* values = BinarySerializerBackend::Create(
            new MemoryStream(streams.values.data(), uint32_t(streams.values.size()), false));
        auto* writer = new PropertyChangeWriter(references, values, streams.count, true, true);
        writer->ResolveReferenceStream(&identity, streams.count);
        const bool applied = writer->ReadAndApply();
        if (keep)
            *keep = writer;
        else
            delete writer;
        return applied;
    }
};

TEST_F(ChangeStream, ReferenceKindsAndGoldenBytes) {
    auto* object = static_cast<ChangeTarget*>(Engine::CreateInstance<ChangeTarget>(0x1001, nullptr));
    object->count = 0x11223344;
    object->inner.deep.b = 0xBEEF;
    Tint tint;
    tint.r = 0x7A;
    const ClassDescriptor* target = ChangeTarget::GetStaticClassDescriptor();
    const Streams s = Capture([&](PropertyChangeWriter& w) {
        w.BeginObject(0x1001, ChangeTarget::kClassID, nullptr);
        EXPECT_EQ(w.ChooseReference(Prop(target, "count")).kind, 1u);
        w.WriteProperty(object, Prop(target, "count"));
        w.BeginObject(0, Inner::kClassID, Prop(target, "inner"));
        w.BeginObject(0, Deep::kClassID, Prop(Inner::GetStaticClassDescriptor(), "deep"));
        EXPECT_EQ(w.ChooseReference(g_deep).kind, 3u);
        w.WriteProperty(&object->inner.deep, g_deep);
        w.EndObject();
        w.EndObject();
        w.EndObject();
        w.BeginObject(0x2002, Tint::kClassID, nullptr);
        EXPECT_EQ(w.ChooseReference(g_tint).kind, 2u);
        w.WriteProperty(&tint, g_tint);
        w.EndObject();
        EXPECT_EQ(w.GetStackDepth(), 0u);
    });
    EXPECT_EQ(s.count, 3u);

    Bytes refs;
    refs.u32(1);
    refs.u8(1).u8(uint8_t(1 | kTypeS32 << 2)).u32(0x1001).u32(NameId("count"));
    refs.u8(3).u8(uint8_t(3 | kTypeU16 << 2)).u32(0x1001).u32(ChangeTarget::kClassID).u32(3);
    refs.u32(NameId("inner")).u32(NameId("deep")).u32(NameId("b"));
    refs.u8(2).u8(uint8_t(2 | kTypeU8 << 2)).u32(0x2002).u32(Tint::kClassID).u32(NameId("r"));
    EXPECT_EQ(s.references, refs.data);
    Bytes values;
    values.u32(1).u32(0x11223344).u8(0xEF).u8(0xBE).u8(0x7A);
    EXPECT_EQ(s.values, values.data);
    Object::Delete(object);
}

TEST_F(ChangeStream, CaptureMutateRestore) {
    auto* object = static_cast<ChangeTarget*>(Engine::CreateInstance<ChangeTarget>(0x1001, nullptr));
    auto* doomed = static_cast<ChangeTarget*>(Engine::CreateInstance<ChangeTarget>(0x1003, nullptr));
    auto* pointee = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0x1005, nullptr));
    auto* other = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0x1006, nullptr));
    Tint tint;
    LoadedObjectMap::Get()->Enter(0x2002, &tint);
    object->count = 12;
    object->speed = 2.5f;
    object->name = String("front door");
    object->title = LString(u"Tür");
    object->target.Acquire(0x1005, nullptr);
    object->inner.a = -4;
    object->inner.deep.b = 9;
    object->list.PushBack(100);
    doomed->name = String("a text whose length is not four");
    tint.r = 200;

    const ClassDescriptor* cls = ChangeTarget::GetStaticClassDescriptor();
    const Streams s = Capture([&](PropertyChangeWriter& w) {
        // The destroyed object's text record comes first: skipping it must keep the rest in step.
        w.BeginObject(0x1003, ChangeTarget::kClassID, nullptr);
        w.WriteProperty(doomed, Prop(cls, "name"));
        w.WriteProperty(doomed, Prop(cls, "title"));
        w.EndObject();
        w.BeginObject(0x1001, ChangeTarget::kClassID, nullptr);
        for (const char* name : {"count", "speed", "name", "title", "target"})
            w.WriteProperty(object, Prop(cls, name));
        // A record naming an array member carries one element value.
        const int32_t element = 555;
        w.WriteRecord(Prop(cls, "list"), &element);
        w.BeginObject(0, Inner::kClassID, Prop(cls, "inner"));
        w.WriteProperty(&object->inner, g_inner);
        w.BeginObject(0, Deep::kClassID, g_inner + 1);
        w.WriteProperty(&object->inner.deep, g_deep);
        w.EndObject();
        w.EndObject();
        w.EndObject();
        w.BeginObject(0x2002, Tint::kClassID, nullptr);
        w.WriteProperty(&tint, g_tint);
        w.EndObject();
    });
    EXPECT_EQ(s.count, 11u);

    object->count = 0;
    object->speed = 0;
    object->name = String("other");
    object->title = LString(u"x");
    object->target.Acquire(0x1006, nullptr);
    object->inner.a = 0;
    object->inner.deep.b = 0;
    int32_t* listData = object->list.GetData();
    tint.r = 1;
    Object::Delete(doomed);

    PropertyChangeWriter* writer = nullptr;
    ASSERT_TRUE(Restore(s, &writer));
    EXPECT_EQ(writer->GetResolvedObject(0), nullptr);
    EXPECT_EQ(writer->GetResolvedObject(2), object);
    delete writer;
    EXPECT_EQ(object->count, 12);
    EXPECT_EQ(object->speed, 2.5f);
    EXPECT_STREQ(object->name.Data(), "front door");
    EXPECT_TRUE(object->title.Data() && std::u16string(object->title.Data()) == u"Tür");
    EXPECT_EQ(object->target.Get(), pointee);
    EXPECT_EQ(object->inner.a, -4);
    EXPECT_EQ(object->inner.deep.b, 9);
    EXPECT_EQ(tint.r, 200);
    // The array is as it was: no element value written over its header.
    EXPECT_EQ(object->list.GetData(), listData);
    ASSERT_EQ(object->list.GetSize(), 1u);
    EXPECT_EQ(object->list[0], 100);

    // A handle already on the stored target is left alone.
    HandleContainer* container = object->target.GetContainer();
    const int32_t references = container->referenceCount.load();
    ASSERT_TRUE(Restore(s));
    EXPECT_EQ(object->target.GetContainer(), container);
    EXPECT_EQ(container->referenceCount.load(), references);

    Object::Delete(object);
    Object::Delete(pointee);
    Object::Delete(other);
}

TEST_F(ChangeStream, BadStreamsChangeNothingTheyCannotFinish) {
    auto* object = static_cast<ChangeTarget*>(Engine::CreateInstance<ChangeTarget>(0x1001, nullptr));
    object->count = 7;
    object->name = String("kept");
    const ClassDescriptor* cls = ChangeTarget::GetStaticClassDescriptor();
    const Streams s = Capture([&](PropertyChangeWriter& w) {
        w.BeginObject(0x1001, ChangeTarget::kClassID, nullptr);
        w.WriteProperty(object, Prop(cls, "name"));
        w.WriteProperty(object, Prop(cls, "count"));
        w.EndObject();
    });
    const std::vector<uint8_t> original = s.references;

    struct Case {
        const char* name;
        Streams streams;
        bool applied;
    };
    std::vector<Case> cases;
    Streams v2 = s;
    v2.values[0] = 2;
    cases.push_back({"value version 2", v2, false});
    Streams r2 = s;
    r2.references[0] = 2;
    cases.push_back({"reference version 2", r2, false});
    Streams badKind = s;
    badKind.references[4] = 9;  // first record's kind: nothing more is read for it
    // Format rule: an unknown kind reads nothing more, so what follows is read as kinds too.
    cases.push_back({"unknown kind", badKind, true});
    for (size_t n = 0; n < s.values.size(); ++n) {
        Streams cut = s;
        cut.values.resize(n);
        cases.push_back({"values cut", cut, false});
    }
    for (size_t n = 0; n < s.references.size(); ++n) {
        Streams cut = s;
        cut.references.resize(n);
        cases.push_back({"references cut", cut, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.streams.values.size());
        object->count = 1;
        object->name = String("changed");
        EXPECT_EQ(Restore(c.streams), c.applied);
        // A record is written whole or not at all.
        EXPECT_TRUE(object->count == 1 || object->count == 7);
        EXPECT_TRUE(std::string(object->name.Data()) == "changed" || std::string(object->name.Data()) == "kept");
    }
    // The identity pass reads the reference data without changing it.
    ASSERT_TRUE(Restore(s));
    EXPECT_EQ(s.references, original);
    EXPECT_EQ(object->count, 7);
    Object::Delete(object);
}

} // namespace
