#include "support/bytesource.h"
#include "engine/object/proptestclasses.h"

#include "engine/object/objecttestclasses.h"

#include "engine/fastload/binarystream.h"
#include "engine/fastload/blockallocator.h"
#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/object/handlemanager.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/objectmanager.h"
#include "engine/object/propertydescriptor.h"
#include "engine/object/typeword.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"
#include "kestle/memory/memalloc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ObjectTesting::Word;

// Members of every fast-load kind, freshly built per case.
struct Target {
    ManagedObject* pointer = nullptr;
    bool ownsPointer = false;
    Reference reference;
    Handle handle;
    LString text;
    ~Target() {
        if (ownsPointer)
            Object::Delete(pointer);
    }
};

struct Reader {
    explicit Reader(const std::vector<uint8_t>& bytes) : source(bytes) {
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
    }
    ByteSource source;
    BinaryStream stream;
    DataLoader::Context context;
};

struct Case {
    std::string name;
    Bytes bytes;
    std::function<bool(Reader&, Target&)> read;
    std::function<void(Reader&, Target&)> check;
    // A corrupt tag at byte 0 must fail (tags whose every value is meaningful do not).
    bool tagChecked = true;
};

class FastLoad : public ::testing::Test {
protected:
    void SetUp() override {
        StartPropertyTestModel();
        known = static_cast<Leaf*>(ObjectManager::Get()->CreateObject(Leaf::kClassID, 0x700, nullptr));
        known->value = 70;
        // References the cases drop must never release the last binding of it.
        keepAlive.Acquire(0x700, nullptr);
        LoadedObjectMap::Get()->Enter(0x800, known);
    }
    void TearDown() override {
        LoadedObjectMap::Get()->Clear();
        keepAlive.Release();
        StopPropertyTestModel();
    }
    Reference keepAlive;

    // The full fixture reads, consumes every byte and passes its check; every
    // truncation and a corrupt tag fail cleanly.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            {
                Target target;
                Reader reader(c.bytes.data);
                EXPECT_TRUE(c.read(reader, target));
                EXPECT_FALSE(reader.stream.Failed());
                EXPECT_EQ(reader.stream.Remaining(), 0u);
                c.check(reader, target);
            }
            for (size_t n = 0; n < c.bytes.data.size(); ++n) {
                SCOPED_TRACE(n);
                Target target;
                Reader reader(std::vector<uint8_t>(c.bytes.data.begin(), c.bytes.data.begin() + long(n)));
                c.read(reader, target);
                EXPECT_TRUE(reader.stream.Failed());
            }
            if (c.tagChecked) {
                std::vector<uint8_t> corrupt = c.bytes.data;
                corrupt[0] = 0xEE;
                Target target;
                Reader reader(corrupt);
                EXPECT_FALSE(c.read(reader, target));
                EXPECT_TRUE(reader.stream.Failed());
            }
        }
    }

    Leaf* known = nullptr;
};

Bytes LeafBody(uint32_t id, int32_t value, ClassID cls = Leaf::kClassID) {
    Bytes b;
    b.u32(id).u32(cls).u32(uint32_t(value));
    return b;
}

TEST_F(FastLoad, ObjectPointersByTag) {
    auto ptr = [](Reader& r, Target& t) { return r.stream.ReadObjectPtr(&t.pointer); };
    std::vector<Case> cases = {
        {"inline", Bytes().u8(0).append(LeafBody(0x501, 42)), [](Reader& r, Target& t) {
             t.ownsPointer = true;
             return r.stream.ReadObjectPtr(&t.pointer);
         },
         [](Reader&, Target& t) {
             ASSERT_NE(t.pointer, nullptr);
             EXPECT_EQ(t.pointer->GetClassID(), Leaf::kClassID);
             EXPECT_EQ(static_cast<Leaf*>(t.pointer)->value, 42);
             EXPECT_EQ(LoadedObjectMap::Get()->Find(0x501), t.pointer);
         }},
        {"loaded id known", Bytes().u8(2).u32(0x800), ptr,
         [this](Reader& r, Target& t) {
             EXPECT_EQ(t.pointer, known);
             EXPECT_EQ(r.context.loadedLinks.GetSize(), 0u);
         }},
        {"loaded id queued", Bytes().u8(2).u32(0x801), ptr,
         [](Reader& r, Target& t) {
             EXPECT_EQ(t.pointer, nullptr);
             ASSERT_EQ(r.context.loadedLinks.GetSize(), 1u);
             EXPECT_EQ(r.context.loadedLinks[0].id, 0x801u);
             EXPECT_EQ(r.context.loadedLinks[0].field, reinterpret_cast<void**>(&t.pointer));
         }},
        {"null", Bytes().u8(3), [this](Reader& r, Target& t) {
             t.pointer = known;
             return r.stream.ReadObjectPtr(&t.pointer);
         },
         [](Reader&, Target& t) { EXPECT_EQ(t.pointer, nullptr); }},
    };
    LoadedObjectMap::Get()->Enter(0x800, known);
    RunCases(cases);
}

TEST_F(FastLoad, ReferencesByTag) {
    auto ref = [](Reader& r, Target& t) { return r.stream.ReadReference(&t.pointer) >= 0; };
    std::vector<Case> cases = {
        {"inline registered", Bytes().u8(0).u8(1).append(LeafBody(0x600, 6)), [](Reader& r, Target& t) {
             t.ownsPointer = true;
             return r.stream.ReadReference(&t.pointer) == 0;
         },
         [](Reader&, Target& t) {
             ASSERT_NE(t.pointer, nullptr);
             EXPECT_EQ(ObjectManager::Get()->FindObject(0x600), t.pointer);
             EXPECT_EQ(static_cast<Leaf*>(t.pointer)->value, 6);
         }},
        {"inline unregistered id 0", Bytes().u8(4).u8(0).append(LeafBody(0, 9)), [](Reader& r, Target& t) {
             t.ownsPointer = true;
             return r.stream.ReadReference(&t.pointer) == 4;
         },
         [](Reader&, Target& t) {
             ASSERT_NE(t.pointer, nullptr);
             EXPECT_EQ(ObjectManager::Get()->GetObjectID(t.pointer), 0u);
         }},
        {"by id known", Bytes().u8(1).u32(0x700), ref, [this](Reader&, Target& t) { EXPECT_EQ(t.pointer, known); }},
        {"by id queued", Bytes().u8(2).u32(0x701), ref,
         [](Reader& r, Target&) {
             ASSERT_EQ(r.context.objectLinks.GetSize(), 1u);
             EXPECT_EQ(r.context.objectLinks[0].id, 0x701u);
             EXPECT_EQ(r.context.loadedLinks.GetSize(), 0u);
         }},
        {"loaded id queued", Bytes().u8(5).u32(0x702), ref,
         [](Reader& r, Target&) {
             ASSERT_EQ(r.context.loadedLinks.GetSize(), 1u);
             EXPECT_EQ(r.context.objectLinks.GetSize(), 0u);
         }},
        {"null", Bytes().u8(3), ref, [](Reader&, Target& t) { EXPECT_EQ(t.pointer, nullptr); }},
    };
    RunCases(cases);
}

class Refuser : public ExternalResolver {
public:
    bool Accepts(ObjectID id) override { return id != 0x666; }
};

TEST_F(FastLoad, ReferenceHandleAndTextMembers) {
    std::vector<Case> cases = {
        {"reference inline", Bytes().u8(0).u8(0).append(LeafBody(0x900, 90)),
         [](Reader& r, Target& t) { return r.stream.ReadHandleWithObject(Leaf::kClassID, &t.reference); },
         [](Reader&, Target& t) {
             EXPECT_EQ(t.reference.GetObjectID(), 0x900u);
             ManagedObject* object = t.reference.GetRaw();
             ASSERT_NE(object, nullptr);
             EXPECT_EQ(static_cast<Leaf*>(object)->value, 90);
         },
         false},
        {"reference external accepted", Bytes().u8(1).u8(2).u32(0x901),
         [](Reader& r, Target& t) { return r.stream.ReadHandleWithObject(Leaf::kClassID, &t.reference); },
         [](Reader& r, Target& t) {
             EXPECT_EQ(t.reference.GetObjectID(), 0x901u);
             ASSERT_EQ(r.context.requests.GetSize(), 1u);
             EXPECT_EQ(r.context.requests[0].classID, Leaf::kClassID);
             EXPECT_EQ(r.context.requests[0].loadMode, 2);
         },
         false},
        {"reference external refused", Bytes().u8(1).u8(0).u32(0x666),
         [](Reader& r, Target& t) {
             static Refuser refuser;
             r.stream.SetExternalResolver(&refuser);
             t.reference.Acquire(0x700, nullptr);
             return r.stream.ReadHandleWithObject(Leaf::kClassID, &t.reference);
         },
         [](Reader& r, Target& t) {
             EXPECT_TRUE(t.reference.IsNull());
             ASSERT_EQ(r.context.requests.GetSize(), 1u);
             EXPECT_EQ(r.context.requests[0].id, 0x666u);
         },
         false},
        {"reference by id", Bytes().u8(2).u8(0).u32(0x700),
         [](Reader& r, Target& t) { return r.stream.ReadHandleWithObject(Leaf::kClassID, &t.reference); },
         [this](Reader&, Target& t) { EXPECT_EQ(t.reference.GetRaw(), known); }, false},
        {"handle by id", Bytes().u8(0).u32(0x700), [](Reader& r, Target& t) { return r.stream.ReadHandle(&t.handle); },
         [this](Reader&, Target& t) {
             EXPECT_EQ(t.handle.GetObjectID(), 0x700u);
             EXPECT_EQ(t.handle.GetRaw(), known);
         },
         false},
        {"handle local", Bytes().u8(1).u32(3),
         [this](Reader& r, Target& t) {
             r.context.RegisterObject(3, known);
             return r.stream.ReadHandle(&t.handle);
         },
         [this](Reader&, Target& t) { EXPECT_EQ(t.handle.GetRaw(), known); }, false},
        {"text", Bytes().u32(3).u32(0x00620061).u32(0x00000063),
         [](Reader& r, Target& t) { return r.stream.ReadLString(&t.text); },
         [](Reader&, Target& t) {
             ASSERT_EQ(t.text.Length(), 3u);
             EXPECT_EQ(t.text.Data()[0], u'a');
             EXPECT_EQ(t.text.Data()[2], u'c');
         },
         false},
    };
    RunCases(cases);

    // A local id the load never read, and an empty text that keeps the old one.
    Target target;
    Reader local(Bytes().u8(1).u32(99).data);
    EXPECT_FALSE(local.stream.ReadHandle(&target.handle));
    EXPECT_TRUE(local.stream.Failed());
    target.text.Assign(u"old");
    Reader empty(Bytes().u32(0).data);
    EXPECT_TRUE(empty.stream.ReadLString(&target.text));
    EXPECT_EQ(target.text.Length(), 3u);
}

TEST_F(FastLoad, UnregisteredClassStopsTheLoad) {
    Target target;
    Reader reader(Bytes().u8(0).append(LeafBody(0x501, 1, 0xBADC1A55)).u8(3).data);
    EXPECT_FALSE(reader.stream.ReadObjectPtr(&target.pointer));
    EXPECT_TRUE(reader.stream.Failed());
    EXPECT_EQ(target.pointer, nullptr);
    EXPECT_FALSE(reader.stream.ReadObjectPtr(&target.pointer));
}

// One fixture per type code.
TEST_F(FastLoad, TypedValuesOfEveryCode) {
    struct ValueCase {
        PropertyTypeInfo info;
        Bytes bytes;
        std::function<void(void*)> check;
    };
    auto pattern = [](uint32_t n) {
        Bytes b;
        for (uint32_t i = 0; i < n; ++i)
            b.u8(uint8_t(i + 1));
        return b;
    };
    auto plain = [](uint32_t n) {
        return [n](void* value) {
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(static_cast<uint8_t*>(value)[i], i + 1);
        };
    };
    std::vector<ValueCase> cases;
    for (uint32_t code = 0; code <= kTypeMatrix44; ++code) {
        const uint32_t n = uint32_t(PropertyTypeTable::kStoredSizes[code]);
        cases.push_back({{0, Word(code)}, pattern(n), plain(n)});
    }
    cases.push_back({{0, Word(kTypeObjectID)}, pattern(4), plain(4)});
    cases.push_back({{0, Word(kTypeEnum)}, pattern(4), plain(4)});
    cases.push_back({{Leaf::kClassID, Word(kTypeHandle)}, Bytes().u8(0).u32(0x700),
                     [](void* v) { EXPECT_EQ(static_cast<Handle*>(v)->GetObjectID(), 0x700u); }});
    cases.push_back({{Leaf::kClassID, Word(kTypeSloppyHandle)}, Bytes().u8(0).u32(0x700),
                     [](void* v) { EXPECT_EQ(static_cast<Handle*>(v)->GetObjectID(), 0x700u); }});
    cases.push_back({{Leaf::kClassID, Word(kTypeObject)}, LeafBody(0, 19),
                     [](void* v) { EXPECT_EQ(static_cast<Leaf*>(v)->value, 19); }});
    cases.push_back({{Leaf::kClassID, Word(kTypeObjectPtr)}, Bytes().u8(2).u32(0x800),
                     [this](void* v) { EXPECT_EQ(*static_cast<Leaf**>(v), known); }});
    cases.push_back({{DataLeaf::kClassID, Word(kTypeObjectPtr)}, Bytes().u8(1).u32(0x700),
                     [this](void* v) { EXPECT_EQ(*static_cast<Leaf**>(v), known); }});
    cases.push_back({{Leaf::kClassID, Word(kTypeBaseObjectPtr)}, Bytes().u8(3),
                     [](void* v) { EXPECT_EQ(*static_cast<Leaf**>(v), nullptr); }});
    cases.push_back({{Leaf::kClassID, Word(kTypeBaseObject)}, LeafBody(0, 22),
                     [](void* v) { EXPECT_EQ(static_cast<Leaf*>(v)->value, 22); }});
    cases.push_back({{0, Word(kTypeStaticArray, kTypeU16, 3)}, pattern(6), plain(6)});
    cases.push_back({{0, Word(kTypeBigArray, kTypeFloat)}, Bytes().u32(2).f32(1.5f).f32(2.5f), [](void* v) {
                         auto* a = static_cast<BigArray<float>*>(v);
                         ASSERT_EQ(a->GetSize(), 2u);
                         EXPECT_EQ((*a)[1], 2.5f);
                     }});
    cases.push_back({{0, Word(kTypeString)}, Bytes().u32(2).u8('h').u8('i').u8(0),
                     [](void* v) { EXPECT_STREQ(static_cast<String*>(v)->CStr(), "hi"); }});
    cases.push_back({{0, Word(kTypeLString)}, Bytes().u32(1).u32(0x0000007A),
                     [](void* v) { EXPECT_EQ(static_cast<LString*>(v)->Data()[0], u'z'); }});
    cases.push_back({{Leaf::kClassID, Word(kTypeReference)}, Bytes().u8(2).u8(0).u32(0x700),
                     [this](void* v) { EXPECT_EQ(static_cast<Reference*>(v)->GetRaw(), known); }});
    cases.push_back({{0, Word(kTypeSmallArray, kTypeString)}, Bytes().u32(2).u32(1).u8('a').u8(0).u32(1).u8('b').u8(0),
                     [](void* v) {
                         auto* a = static_cast<SmallArray<void>*>(v);
                         ASSERT_EQ(a->GetSize(), 2u);
                         EXPECT_STREQ(static_cast<String*>(a->GetAt(1, sizeof(String)))->CStr(), "b");
                     }});
    cases.push_back({{0, Word(kTypeSmallArray, kTypeU32)}, Bytes().u32(1).u32(0xCAFE), [](void* v) {
                         auto* a = static_cast<SmallArray<uint32_t>*>(v);
                         ASSERT_EQ(a->GetSize(), 1u);
                         EXPECT_EQ((*a)[0], 0xCAFEu);
                     }});

    for (const ValueCase& c : cases) {
        char name[64];
        PropertyTypeName::GetFullTypeName(c.info, name, sizeof(name));
        SCOPED_TRACE(name);
        for (size_t n = 0; n <= c.bytes.data.size(); ++n) {
            SCOPED_TRACE(n);
            const bool full = n == c.bytes.data.size();
            alignas(16) uint8_t storage[256];
            c.info.ConstructValue(storage);
            {
                Reader reader(std::vector<uint8_t>(c.bytes.data.begin(), c.bytes.data.begin() + long(n)));
                const bool ok = reader.stream.ReadTypedValue(c.info, storage);
                EXPECT_EQ(ok, full);
                EXPECT_EQ(reader.stream.Failed(), !full);
                if (full) {
                    EXPECT_EQ(reader.stream.Remaining(), 0u);
                    c.check(storage);
                }
            }
            c.info.DestroyValue(storage);
        }
    }
    // Codes past the table are corrupt.
    alignas(16) uint8_t storage[16] = {};
    Reader reader(Bytes().u32(0).data);
    EXPECT_FALSE(reader.stream.ReadTypedValue({0, Word(31)}, storage));
    // A count beyond the bytes left is refused before anything is allocated.
    SmallArray<void> array;
    Reader huge(Bytes().u32(0x10000000).u32(1).data);
    EXPECT_FALSE(huge.stream.ReadTypedValue({0, Word(kTypeSmallArray, kTypeU32)}, &array));
    EXPECT_EQ(array.GetSize(), 0u);
}

// An entry of a dynamic property set: the type code, or with wholeWord the type word.
Bytes DynamicEntry(uint32_t id, uint32_t type, const Bytes& value, ClassID cls = 0, bool wholeWord = false) {
    Bytes b;
    b.u32(id).u32(cls).u32(wholeWord ? type : Word(type)).append(value);
    return b;
}

TEST_F(FastLoad, DynamicPropertiesAddOrOverwriteAndRefuseCleanly) {
    DynamicPropertiesSet set;
    {
        Reader reader(Bytes().u32(2).append(DynamicEntry(1, kTypeS32, Bytes().u32(5)))
                          .append(DynamicEntry(2, kTypeString, Bytes().u32(1).u8('x').u8(0))).data);
        ASSERT_TRUE(reader.stream.ReadDynamicProperties(&set));
        EXPECT_EQ(set.GetCount(), 2u);
        EXPECT_EQ(*static_cast<int32_t*>(set.GetValue(1)), 5);
        EXPECT_STREQ(static_cast<String*>(set.GetValue(2))->CStr(), "x");
        EXPECT_EQ(set.FindByID(1)->flags, 1u | DynamicPropertiesSet::kDescriptorFlags);
    }
    {
        // Same count: the entries overwrite by id.
        Reader reader(Bytes().u32(2).append(DynamicEntry(2, kTypeString, Bytes().u32(1).u8('y').u8(0)))
                          .append(DynamicEntry(1, kTypeS32, Bytes().u32(6))).data);
        ASSERT_TRUE(reader.stream.ReadDynamicProperties(&set));
        EXPECT_EQ(*static_cast<int32_t*>(set.GetValue(1)), 6);
        EXPECT_STREQ(static_cast<String*>(set.GetValue(2))->CStr(), "y");
    }
    DynamicPropertyLayout* layout = set.GetLayout();
    // A stored set whose native values cross 2048 bytes: 255 handles of 8 bytes
    // fit (2040 + the 16 bytes already used would not): refused, set unchanged.
    Bytes big;
    big.u32(256);
    for (uint32_t i = 0; i < 256; ++i)
        big.append(DynamicEntry(100 + i, kTypeHandle, Bytes().u8(0).u32(0x700), Leaf::kClassID));
    Reader reader(big.data);
    EXPECT_FALSE(reader.stream.ReadDynamicProperties(&set));
    EXPECT_TRUE(reader.stream.Failed());
    EXPECT_EQ(set.GetLayout(), layout);
    EXPECT_EQ(set.GetCount(), 2u);
    // An entry of another type than the property it names is corrupt.
    Reader mismatch(Bytes().u32(2).append(DynamicEntry(1, kTypeFloat, Bytes().u32(0)))
                        .append(DynamicEntry(2, kTypeS32, Bytes().u32(0))).data);
    EXPECT_FALSE(mismatch.stream.ReadDynamicProperties(&set));
    EXPECT_EQ(*static_cast<int32_t*>(set.GetValue(1)), 6);
    // The set's own class reads it as a BaseObject value.
    DynamicPropertiesSet typed;
    Reader asValue(Bytes().u32(0).u32(DynamicPropertiesSet::kClassID).u32(1)
                       .append(DynamicEntry(9, kTypeU8, Bytes().u8(0x5A))).data);
    ASSERT_TRUE(asValue.stream.ReadTypedValue({DynamicPropertiesSet::kClassID, Word(kTypeBaseObject)}, &typed));
    EXPECT_EQ(*static_cast<uint8_t*>(typed.GetValue(9)), 0x5A);
}

// A set that grows by a fast load is rebuilt aside; the objects it owned must stay
// owned by it, alive until the set lets them go, and deleted once.
TEST_F(FastLoad, DynamicPropertiesKeepTheObjectsTheyOwnWhenTheSetGrows) {
    const int32_t before = Leaf::s_live.load();
    {
        DynamicPropertiesSet set;
        const PropertyDescriptor* owned =
            set.AddProperty(1, Leaf::kClassID, Word(kTypeBaseObjectPtr), 1 | PropertyDescriptor::kOwnsPointer);
        ASSERT_NE(owned, nullptr);
        auto* leaf = static_cast<Leaf*>(ClassManager::CreateObject(Leaf::kClassID, nullptr));
        ASSERT_NE(leaf, nullptr);
        leaf->value = 41;
        *static_cast<Object**>(set.GetValue(1)) = leaf;
        Reader reader(Bytes().u32(2).append(DynamicEntry(7, kTypeS32, Bytes().u32(5)))
                          .append(DynamicEntry(8, kTypeU8, Bytes().u8(9))).data);
        ASSERT_TRUE(reader.stream.ReadDynamicProperties(&set));
        EXPECT_EQ(set.GetCount(), 3u);
        EXPECT_EQ(Leaf::s_live.load(), before + 1) << "the rebuild released what the set owns";
        ASSERT_NE(set.FindByID(1), nullptr);
        EXPECT_TRUE(set.FindByID(1)->flags & PropertyDescriptor::kOwnsPointer);
        ASSERT_EQ(*static_cast<Object**>(set.GetValue(1)), leaf);
        EXPECT_EQ(leaf->value, 41);
    }
    EXPECT_EQ(Leaf::s_live.load(), before) << "the set deletes what it owns, once";
}

TEST_F(FastLoad, HolderBodyWithLoadBlockAndQueuedLinks) {
    ASSERT_NE(BlockAllocator::Create(System::Memory::DefaultHeap), nullptr);
    Bytes body;
    body.u32(3)                                     // count
        .u8(0).append(LeafBody(0x1001, 11))         // pointer: inline
        .u8(2).u8(0).u32(0x700)                     // reference by id
        .u8(0).u32(0x700)                           // handle
        .u32(2).u32(0x006B006F).u8(0).u8(0)         // text "ok" + terminator
        .u32(1).append(DynamicEntry(5, kTypeFloat, Bytes().f32(0.5f)));
    Bytes root;
    root.u8(1).u32(0x2000).u32(Holder::kClassID).append(body);
    Reader reader(root.data);
    Engine::LoadBlockAllocator block;
    ASSERT_TRUE(block.Init(0, 0, 0, 256, 0));
    reader.stream.SetLoadBlock(&block);
    ManagedObject* object = nullptr;
    ASSERT_TRUE(reader.stream.ReadEmbeddedObject(&object));
    EXPECT_EQ(reader.stream.Remaining(), 0u);
    ASSERT_NE(object, nullptr);
    auto* holder = static_cast<Holder*>(object);
    EXPECT_TRUE(BlockAllocator::Get()->OwnsAddress(holder));
    EXPECT_EQ(holder->count, 3);
    ASSERT_NE(holder->pointer, nullptr);
    EXPECT_TRUE(BlockAllocator::Get()->OwnsAddress(holder->pointer));
    EXPECT_EQ(LoadedObjectMap::Get()->Find(0x1001), holder->pointer);
    EXPECT_EQ(holder->reference.GetRaw(), known);
    EXPECT_EQ(holder->handle.GetRaw(), known);
    EXPECT_EQ(holder->text.Length(), 2u);
    EXPECT_EQ(*static_cast<float*>(holder->properties.GetValue(5)), 0.5f);
    EXPECT_EQ(ObjectManager::Get()->FindObject(0x2000), holder);
    {
        Handle byID;
        byID.Acquire(0x2000, nullptr);
        EXPECT_EQ(byID.GetRaw(), holder);
    }
    Object::Delete(holder);
    block.Finish();
    block.Release();
    BlockAllocator::Destroy();
}

void ReadLeafValue(void* object, BinaryStream* stream) {
    int32_t value = 0;
    stream->ReadValue(value);
    static_cast<Leaf*>(object)->value = value * 2;
}

TEST_F(FastLoad, BodyLoadersAndTheBlockAllocatorRule) {
    ASSERT_NE(BlockAllocator::Create(System::Memory::DefaultHeap), nullptr);
    {
        Engine::LoadBlockAllocator block;
        ASSERT_TRUE(block.Init(0, 0, 0, 256, 0));
        struct Case {
            uint32_t flags;
            bool fromBlock;
        };
        const Case cases[] = {{0, true}, {0x10000, false}, {0x20000, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.flags);
            Reader reader(Bytes().u8(0).append(LeafBody(0, 21)).data);
            reader.stream.SetLoadBlock(&block);
            ManagedObject* object = nullptr;
            ASSERT_TRUE(reader.stream.ReadOwnedObjectPtr(&ReadLeafValue, &object, c.flags));
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(static_cast<Leaf*>(object)->value, 42);
            EXPECT_EQ(BlockAllocator::Get()->OwnsAddress(object), c.fromBlock);
            // The stream's block allocator is back after the member.
            EXPECT_EQ(reader.stream.GetLoadBlock(), &block);
            Object::Delete(object);
        }
        // A typed object reads its body with the passed loader and maps its id.
        Leaf inPlace;
        Reader reader(LeafBody(0x3300, 4).data);
        ASSERT_TRUE(reader.stream.ReadTypedObject(&ReadLeafValue, &inPlace));
        EXPECT_EQ(inPlace.value, 8);
        EXPECT_EQ(LoadedObjectMap::Get()->Find(0x3300), &inPlace);
        block.Finish();
        block.Release();
    }
    BlockAllocator::Destroy();
}

} // namespace

// A Reference member that names, inline, the object whose body is being read
// would load that object again and drop the binding that keeps it alive.
TEST_F(FastLoad, AReferenceToTheObjectUnderLoadIsRefused) {
    // Empty remainders of a holder body: handle, text, dynamic properties.
    const Bytes rest = Bytes().u8(0).u32(0).u32(0).u32(0);
    Bytes nested;  // the second, refused reading of the same body
    nested.u32(2).u8(3).u8(2).u8(0).u32(0).u8(0).u32(0).u32(0).u32(0);
    Bytes child;  // a holder read inside the root whose reference names the root
    child.u32(3).u8(3).u8(2).u8(0).u32(0x2100).append(rest);
    struct Case {
        const char* what;
        Bytes reference;  // the root's reference member and what follows it
    };
    const Case cases[] = {
        // Reading the body again would rebind, and could free, the object under load.
        {"itself, inline", Bytes().u8(0).u8(0).u32(0x2100).u32(Holder::kClassID).append(nested)},
        // A binding on itself from its own body would keep it alive for ever.
        {"itself, by id", Bytes().u8(2).u8(0).u32(0x2100).append(rest)},
        {"itself, external", Bytes().u8(1).u8(0).u32(0x2100).append(rest)},
        {"by a holder inside it", Bytes().u8(0).u8(0).u32(0x2101).u32(Holder::kClassID).append(child).append(rest)},
        {"by a dynamic value", Bytes().u8(3).u8(0).u32(0).u8(0).u32(0).u32(0).u32(1)
                                   .append(DynamicEntry(4, kTypeReference, Bytes().u8(2).u8(0).u32(0x2100),
                                                        Holder::kClassID))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t holders = Holder::s_live.load();
        Bytes root;
        root.u8(1).u32(0x2100).u32(Holder::kClassID);
        root.u32(1).u8(3).append(c.reference);  // count, null pointer, reference ...
        ManagedObject* object = nullptr;
        {
            Reader reader(root.data);
            EXPECT_FALSE(reader.stream.ReadEmbeddedObject(&object));
            EXPECT_TRUE(reader.stream.Failed());
        }
        ASSERT_NE(object, nullptr);
        auto* holder = static_cast<Holder*>(object);
        EXPECT_EQ(ObjectManager::Get()->FindObject(0x2100), holder);
        EXPECT_EQ(holder->count, 1);
        EXPECT_NE(holder->reference.GetRaw(), holder);
        Object::Delete(holder);
        HandleManager::Get()->FlushAll();
        EXPECT_EQ(Holder::s_live.load(), holders) << "a holder outlived its owner";
        EXPECT_EQ(ObjectManager::Get()->FindObject(0x2100), nullptr);
        EXPECT_EQ(ObjectManager::Get()->FindObject(0x2101), nullptr);
    }
}

// A data-class member of a dynamic property set is registered by id; destroying
// the set must take it out of the object manager.
TEST_F(FastLoad, DestroyedDynamicObjectValuesLeaveTheObjectManager) {
    {
        DynamicPropertiesSet set;
        Reader reader(Bytes().u32(1).append(DynamicEntry(7, kTypeObject,
                                                         Bytes().u8(1).append(LeafBody(0x2200, 22, DataLeaf::kClassID)),
                                                         DataLeaf::kClassID))
                          .data);
        ASSERT_TRUE(reader.stream.ReadDynamicProperties(&set));
        ASSERT_EQ(ObjectManager::Get()->FindObject(0x2200), set.GetValue(7));
    }
    EXPECT_EQ(ObjectManager::Get()->FindObject(0x2200), nullptr);
}

// An object value registered by id moves when a later entry grows the set's
// storage: its id and its handle container follow it, and leave with it.
TEST_F(FastLoad, RegisteredObjectValuesFollowTheSetWhenItGrows) {
    const uint32_t arrayOfLeaves = Word(kTypeStaticArray, kTypeObject, 2);
    struct Case {
        const char* what;
        Bytes entries;
        uint32_t count;
        std::vector<ObjectID> ids;
    };
    const Case cases[] = {
        {"object value",
         Bytes().append(DynamicEntry(7, kTypeObject, Bytes().u8(1).append(LeafBody(0x2300, 23, DataLeaf::kClassID)),
                                     DataLeaf::kClassID))
             .append(DynamicEntry(8, kTypeS32, Bytes().u32(5))),
         2, {0x2300}},
        {"array of object values",
         Bytes().append(DynamicEntry(7, arrayOfLeaves,
                                     Bytes().u8(1).append(LeafBody(0x2310, 1, DataLeaf::kClassID))
                                         .u8(1).append(LeafBody(0x2311, 2, DataLeaf::kClassID)),
                                     DataLeaf::kClassID, true))
             .append(DynamicEntry(8, kTypeS32, Bytes().u32(5))),
         2, {0x2310, 0x2311}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            DynamicPropertiesSet set;
            Reader reader(Bytes().u32(c.count).append(c.entries).data);
            ASSERT_TRUE(reader.stream.ReadDynamicProperties(&set));
            char* first = static_cast<char*>(set.GetValue(7));
            for (size_t i = 0; i < c.ids.size(); ++i) {
                ManagedObject* object = ObjectManager::Get()->FindObject(c.ids[i]);
                ASSERT_NE(object, nullptr);
                EXPECT_EQ(static_cast<Leaf*>(object)->value, int32_t(c.ids.size() == 1 ? 23 : i + 1));
                EXPECT_GE(reinterpret_cast<char*>(object), first);
                Handle handle;
                handle.Acquire(c.ids[i], nullptr);
                EXPECT_EQ(handle.GetRaw(), object);
            }
        }
        for (ObjectID id : c.ids)
            EXPECT_EQ(ObjectManager::Get()->FindObject(id), nullptr);
    }
}

// A growable array's own storage holds a pointer: it is aligned for one whatever
// its elements are, after a value of one byte.
TEST_F(FastLoad, GrowableArraysInASetAreAlignedForTheirPointer) {
    for (uint32_t type : {uint32_t(kTypeSmallArray), uint32_t(kTypeBigArray)}) {
        SCOPED_TRACE(type);
        DynamicPropertiesSet set;
        Reader reader(Bytes().u32(2).append(DynamicEntry(1, kTypeU8, Bytes().u8(9)))
                          .append(DynamicEntry(2, Word(type, kTypeU8), Bytes().u32(2).u8(4).u8(5), 0, true))
                          .data);
        ASSERT_TRUE(reader.stream.ReadDynamicProperties(&set));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(set.GetValue(2)) % alignof(void*), 0u);
    }
}

// An object read inline into a dynamic pointer value that does not own it has
// no owner but the load: a failed load ends it and takes its id with it; a load
// that succeeds leaves it where the format put it.
TEST_F(FastLoad, AFailedLoadEndsWhatItReadIntoSlotsThatDoNotOwnIt) {
    // A holder whose body fails after its own pointer was read: both go.
    Bytes failingHolder;
    failingHolder.u8(0).u8(1).u32(0x2403).u32(Holder::kClassID).u32(1).u8(0).append(LeafBody(0x2404, 4)).u8(9);
    struct Case {
        const char* what;
        Bytes value;  // one dynamic entry
        ObjectID id;  // registered by it, or 0
        bool failsItself;
    };
    const uint32_t twoPointers = Word(kTypeStaticArray, kTypeObjectPtr, 2);
    const Case cases[] = {
        {"data object by reference",
         DynamicEntry(7, kTypeObjectPtr, Bytes().u8(0).u8(1).append(LeafBody(0x2400, 1, DataLeaf::kClassID)),
                      DataLeaf::kClassID),
         0x2400, false},
        {"object pointer", DynamicEntry(7, kTypeObjectPtr, Bytes().u8(0).append(LeafBody(0x2401, 2)), Leaf::kClassID),
         0, false},
        {"base object pointer",
         DynamicEntry(7, kTypeBaseObjectPtr, Bytes().u8(0).append(LeafBody(0x2402, 3)), Leaf::kClassID), 0, false},
        {"holder whose body fails", DynamicEntry(7, kTypeObjectPtr, failingHolder, DataLeaf::kClassID), 0x2403, true},
        // Whoever ended such a value could not tell its own objects from the named one.
        {"object read inline beside one named by id",
         DynamicEntry(7, twoPointers, Bytes().u8(0).append(LeafBody(0x2405, 5)).u8(2).u32(0x800), Leaf::kClassID, true),
         0, true},
        // A value the set's release passes over could not be given its object.
        {"generic pointer value",
         DynamicEntry(7, Word(kTypeObjectPtr) | PropertyTypeInfo::kGenericValue | PropertyTypeInfo::kBitFieldBit,
                      Bytes().u8(0).append(LeafBody(0x2406, 6)), Leaf::kClassID, true),
         0, true},
        // Its storage would move without it, leaving its id on the old place.
        {"generic object value",
         DynamicEntry(7, Word(kTypeObject) | PropertyTypeInfo::kGenericValue | PropertyTypeInfo::kBitFieldBit,
                      Bytes().u8(1).append(LeafBody(0x2407, 7, DataLeaf::kClassID)), DataLeaf::kClassID, true),
         0x2407, true},
    };
    // A local handle the load never read fails the load after the entry.
    const Bytes failing = DynamicEntry(8, kTypeHandle, Bytes().u8(1).u32(0x9999), Leaf::kClassID);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t leaves = Leaf::s_live.load();
        const int32_t holders = Holder::s_live.load();
        DynamicPropertiesSet set;
        {
            Reader reader(Bytes().u32(c.failsItself ? 1 : 2).append(c.value).append(c.failsItself ? Bytes() : failing).data);
            EXPECT_FALSE(reader.stream.ReadDynamicProperties(&set));
        }
        EXPECT_EQ(set.GetCount(), 0u);
        EXPECT_EQ(Leaf::s_live.load(), leaves) << "outlived the failed load";
        EXPECT_EQ(Holder::s_live.load(), holders);
        if (c.id) {
            EXPECT_EQ(ObjectManager::Get()->FindObject(c.id), nullptr);
        }
        LoadedObjectMap::Get()->Clear();
        LoadedObjectMap::Get()->Enter(0x800, known);
        if (c.failsItself)
            continue;
        // In a load that succeeds the set takes what was read for it, and ends it.
        {
            DynamicPropertiesSet kept;
            {
                Reader reader(Bytes().u32(1).append(c.value).data);
                ASSERT_TRUE(reader.stream.ReadDynamicProperties(&kept));
            }
            auto* object = *static_cast<ManagedObject**>(kept.GetValue(7));
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(kept.FindByID(7)->flags & PropertyDescriptor::kOwnsPointer);
            EXPECT_TRUE(object->IsOwnedBySlot());
            EXPECT_EQ(Leaf::s_live.load(), leaves + 1);
            if (c.id) {
                EXPECT_EQ(ObjectManager::Get()->FindObject(c.id), object);
                // A binding that comes and goes lets go of it; the set still ends it.
                { Reference passing; passing.Acquire(c.id, nullptr); }
                HandleManager::Get()->FlushAll();
                EXPECT_EQ(Leaf::s_live.load(), leaves + 1);
            }
        }
        EXPECT_EQ(Leaf::s_live.load(), leaves);
        if (c.id) {
            EXPECT_EQ(ObjectManager::Get()->FindObject(c.id), nullptr);
        }
        LoadedObjectMap::Get()->Clear();
        LoadedObjectMap::Get()->Enter(0x800, known);
    }
}

// An object of a failed load that a binding holds is that binding's to end.
TEST_F(FastLoad, AFailedLoadLeavesABoundObjectToItsLastBinding) {
    const int32_t leaves = Leaf::s_live.load();
    Reference holder;
    holder.Acquire(0x2410, nullptr);
    {
        DynamicPropertiesSet set;
        Reader reader(Bytes().u32(2)
                          .append(DynamicEntry(7, kTypeObjectPtr,
                                               Bytes().u8(0).u8(1).append(LeafBody(0x2410, 10, DataLeaf::kClassID)),
                                               DataLeaf::kClassID))
                          .append(DynamicEntry(8, kTypeHandle, Bytes().u8(1).u32(0x9999), Leaf::kClassID))
                          .data);
        EXPECT_FALSE(reader.stream.ReadDynamicProperties(&set));
    }
    ASSERT_NE(holder.GetRaw(), nullptr);
    EXPECT_EQ(static_cast<Leaf*>(holder.GetRaw())->value, 10);
    EXPECT_EQ(Leaf::s_live.load(), leaves + 1);
    holder.Release();
    HandleManager::Get()->FlushAll();
    EXPECT_EQ(Leaf::s_live.load(), leaves);
    EXPECT_EQ(ObjectManager::Get()->FindObject(0x2410), nullptr);
}

// A slot that owns its object takes only one read inline into it: a link by id
// would give the linked object a second owner, and it would be ended twice.
TEST_F(FastLoad, ASlotThatOwnsTakesNoLinkedObject) {
    const uint32_t owns = PropertyDescriptor::kOwnsPointer;
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<bool(BinaryStream&, ManagedObject**)> read;
    };
    const Case cases[] = {
        {"pointer, loaded id", Bytes().u8(2).u32(0x800),
         [owns](BinaryStream& s, ManagedObject** slot) { return s.ReadObjectPtr(slot, owns); }},
        {"reference, id", Bytes().u8(2).u32(0x700),
         [owns](BinaryStream& s, ManagedObject** slot) { return s.ReadReference(slot, owns) >= 0; }},
        {"reference, loaded id", Bytes().u8(5).u32(0x800),
         [owns](BinaryStream& s, ManagedObject** slot) { return s.ReadReference(slot, owns) >= 0; }},
        {"owned dynamic value", Bytes().u8(2).u32(0x800), [owns](BinaryStream& s, ManagedObject** slot) {
             return s.ReadTypedValue({Leaf::kClassID, Word(kTypeBaseObjectPtr)}, slot, owns);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManagedObject* slot = nullptr;
        Reader reader(c.bytes.data);
        EXPECT_FALSE(c.read(reader.stream, &slot));
        EXPECT_TRUE(reader.stream.Failed());
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(reader.context.loadedLinks.GetSize() + reader.context.objectLinks.GetSize(), 0u);
    }
    // A holder owns its pointer: a body that links it to an object another slot
    // owns fails, and each object is ended once.
    const int32_t leaves = Leaf::s_live.load();
    const int32_t holders = Holder::s_live.load();
    Bytes inner;
    inner.u32(0).u8(2).u32(0x2501).u8(3).u8(0).u32(0).u8(0).u32(0).u32(0).u32(0);
    Bytes root;
    root.u8(0).u32(0).u32(Holder::kClassID).u32(0).u8(0).append(LeafBody(0x2501, 5));
    root.u8(0).u8(0).u32(0x2502).u32(Holder::kClassID).append(inner).u8(0).u32(0).u32(0).u32(0);
    ManagedObject* object = nullptr;
    {
        Reader reader(root.data);
        EXPECT_FALSE(reader.stream.ReadEmbeddedObject(&object));
    }
    ASSERT_NE(object, nullptr);
    auto* nested = static_cast<Holder*>(static_cast<Holder*>(object)->reference.GetRaw());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->pointer, nullptr);
    EXPECT_NE(static_cast<Holder*>(object)->pointer, nullptr);
    Object::Delete(object);
    HandleManager::Get()->FlushAll();
    EXPECT_EQ(Leaf::s_live.load(), leaves);
    EXPECT_EQ(Holder::s_live.load(), holders);
}

// An object read inline into a Reference without an id has the member as its only
// owner, whole or cut short: the member binds it before its body is read.
TEST_F(FastLoad, AReferenceOwnsAnObjectReadInlineWithoutAnId) {
    const Bytes whole = Bytes().u8(0).u8(0).append(LeafBody(0, 91));
    for (size_t cut : {size_t(0), size_t(2)}) {
        SCOPED_TRACE(cut);
        const int32_t leaves = Leaf::s_live.load();
        {
            Reference member;
            Reader reader(std::vector<uint8_t>(whole.data.begin(), whole.data.end() - long(cut)));
            EXPECT_EQ(reader.stream.ReadHandleWithObject(Leaf::kClassID, &member), cut == 0);
            ASSERT_NE(member.GetRaw(), nullptr);
            EXPECT_EQ(member.GetRaw()->GetClassID(), Leaf::kClassID);
            if (cut == 0) {
                EXPECT_EQ(static_cast<Leaf*>(member.GetRaw())->value, 91);
            }
        }
        HandleManager::Get()->FlushAll();
        EXPECT_EQ(Leaf::s_live.load(), leaves) << "nobody ended it";
    }
}

// One type word describes one level of array: an array of arrays has no size,
// and a stream that names one is refused before anything recurses on it.
TEST_F(FastLoad, ArraysOfArraysAreRefused) {
    const uint32_t kinds[] = {kTypeStaticArray, kTypeBigArray, kTypeSmallArray};
    for (uint32_t outer : kinds) {
        for (uint32_t inner : kinds) {
            SCOPED_TRACE(std::to_string(outer) + " of " + std::to_string(inner));
            const uint32_t word = Word(outer, inner, 2);
            EXPECT_EQ((PropertyTypeInfo{0, word}.GetSize()), PropertyTypeInfo::kUnknownSize);
            DynamicPropertiesSet set;
            Reader reader(Bytes().u32(1).append(DynamicEntry(1, word, Bytes().u32(1).u32(1).u32(1), 0, true)).data);
            EXPECT_FALSE(reader.stream.ReadDynamicProperties(&set));
            EXPECT_EQ(set.GetCount(), 0u);
            int32_t value[8] = {};
            Reader direct(Bytes().u32(1).u32(1).u32(1).data);
            EXPECT_FALSE(direct.stream.ReadTypedValue({0, word}, value));
        }
    }
}

// Reading a body again into an object whose owning pointer holds an object: a
// null pointer in the stream ends what the slot owned instead of losing it.
TEST_F(FastLoad, ANullIntoAnOwningSlotEndsWhatItHeld) {
    const int32_t leaves = Leaf::s_live.load();
    const Bytes rest = Bytes().u8(3).u8(0).u32(0).u8(0).u32(0).u32(0).u32(0);  // reference, handle, text, set
    ManagedObject* object = nullptr;
    {
        Reader reader(Bytes().u8(1).u32(0x2600).u32(Holder::kClassID).u32(1).u8(0).append(LeafBody(0, 6)).append(rest).data);
        ASSERT_TRUE(reader.stream.ReadEmbeddedObject(&object));
    }
    auto* holder = static_cast<Holder*>(object);
    ASSERT_NE(holder->pointer, nullptr);
    EXPECT_EQ(Leaf::s_live.load(), leaves + 1);
    {
        Reader reader(Bytes().u8(1).u32(0x2600).u32(Holder::kClassID).u32(2).u8(3).append(rest).data);
        ASSERT_TRUE(reader.stream.ReadEmbeddedObject(&object));
    }
    EXPECT_EQ(object, holder);
    EXPECT_EQ(holder->count, 2);
    EXPECT_EQ(holder->pointer, nullptr);
    EXPECT_EQ(Leaf::s_live.load(), leaves) << "the owned object was lost";
    Object::Delete(holder);
}
