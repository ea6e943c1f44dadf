// Who owns the objects a stream holds inline for dynamic properties: the set
// that read them, as the set that wrote them did. Checked by counting live
// objects (and by LeakSanitizer), through re-saves and copies of the set.

#include "engine/serialization/serializertesting.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/genericobject.h"
#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmanager.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <vector>

using namespace SerializerTesting;

class OwItem : public ManagedObject {
    KV_REFLECTED_CLASS(OwItem)
public:
    static inline int s_live = 0;
    uint32_t value = 0;
    OwItem() { ++s_live; }
    ~OwItem() override { --s_live; }
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

// Carries everything as dynamic properties.
class OwBag : public ManagedObject {
    KV_REFLECTED_CLASS(OwBag)
public:
    DynamicPropertiesSet extras;
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s, &extras); }
};

// Declared owning members, read into a generic object when the class is gone.
class OwHolder : public ManagedObject {
    KV_REFLECTED_CLASS(OwHolder)
public:
    Object* one = nullptr;
    BigArray<Object*> many;
    ~OwHolder() override {
        Object::Delete(one);
        for (Object* o : many)
            Object::Delete(o);
    }
    void Serialize(ObjectSerializer* s) override { ExchangeMembers(this, s); }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

PropertyDescriptor g_ownItem[] = {{kSaved, P("value"), 0, W(kTypeU32),
                                PropertyDescriptor::MakeLocation(uint32_t(offsetof(OwItem, value))), nullptr, nullptr,
                                0}};

PropertyDescriptor g_ownHolder[] = {
    {kOwned, P("one"), OwItem::kClassID, W(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(uint32_t(offsetof(OwHolder, one))), nullptr, nullptr, 0},
    {kOwned, P("many"), OwItem::kClassID, W(kTypeBigArray, kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(uint32_t(offsetof(OwHolder, many))), nullptr, nullptr, 0},
};

} // namespace

#pragma GCC diagnostic pop

constinit ClassDescriptor OwItem::s_classDescriptor =
    Engine::DescribeClass<OwItem>("OwItem", ManagedObject::kClassID, 0, g_ownItem, 1);
constinit ClassDescriptor OwBag::s_classDescriptor = Engine::DescribeClass<OwBag>("OwBag", ManagedObject::kClassID);
constinit ClassDescriptor OwHolder::s_classDescriptor =
    Engine::DescribeClass<OwHolder>("OwHolder", ManagedObject::kClassID, 0, g_ownHolder, 2);
void OwHolder::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void OwItem::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void OwBag::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

// Stands for a class this program does not have.
constexpr ClassID kUnknownBag = 0xBA6BA600u;

class SerializerOwned : public ::testing::Test {
protected:
    void SetUp() override {
        StartObjectModel({&OwItem::RegisterClass, &OwBag::RegisterClass, &OwHolder::RegisterClass});
        OwItem::s_live = 0;
    }
    void TearDown() override { StopObjectModel(); }

    static OwItem* Item(uint32_t value, ObjectID id = 0) {
        auto* item = MakeObject<OwItem>(id);
        item->value = value;
        return item;
    }

    static std::vector<uint8_t> Write(Object* object) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObject(object, &bytes));
        return bytes;
    }

    // A new object from the stream, links made when the serializer's frame ends;
    // a generic one when asked. Every node closed and every byte used.
    static Object* Read(const std::vector<uint8_t>& bytes, bool generic = false) {
        StreamReader reader(bytes);
        ObjectSerializer& s = reader.serializer;
        ObjectLinkQueue* queue = ObjectLinkQueue::Get();
        queue->PushSerializer(&s);
        Object* slot = nullptr;
        s.BeginStream(nullptr);
        if (generic)
            s.ReadGenericObject(&slot, true, true);
        else
            s.SerializeObject(&slot, nullptr);
        EXPECT_FALSE(s.Failed());
        EXPECT_EQ(reader.backend->GetDepth(), 0u);
        EXPECT_TRUE(reader.stream->IsEmpty());
        queue->PopSerializer();
        return slot;
    }

    // The objects one property names, in order (null entries kept).
    static std::vector<const OwItem*> Named(const DynamicPropertiesSet& set, uint32_t id) {
        std::vector<const OwItem*> out;
        const PropertyDescriptor* d = set.FindByID(id);
        if (!d)
            return out;
        void* value = set.GetValueAddress(d);
        switch (d->GetType()) {
        case kTypeObjectPtr:
        case kTypeBaseObjectPtr: out.push_back(*static_cast<OwItem**>(value)); break;
        case kTypeReference: out.push_back(static_cast<const OwItem*>(static_cast<Reference*>(value)->GetRaw())); break;
        case kTypeBigArray:
            for (Object* o : *static_cast<BigArray<Object*>*>(value))
                out.push_back(static_cast<const OwItem*>(o));
            break;
        case kTypeSmallArray:
            for (Object* o : *static_cast<SmallArray<Object*>*>(value))
                out.push_back(static_cast<const OwItem*>(o));
            break;
        default: break;
        }
        return out;
    }

    static std::vector<uint32_t> Values(const std::vector<const OwItem*>& items) {
        std::vector<uint32_t> values;
        for (const OwItem* item : items)
            values.push_back(item ? item->value : 0u);
        return values;
    }
};

struct OwnedCase {
    const char* name;
    uint32_t typeWord;
    uint32_t count;
};

const OwnedCase kOwnedCases[] = {
    {"pointer", W(kTypeObjectPtr), 1},
    {"base pointer", W(kTypeBaseObjectPtr), 1},
    {"pointer array", W(kTypeBigArray, kTypeObjectPtr), 3},
    {"base pointer array", W(kTypeSmallArray, kTypeBaseObjectPtr), 2},
};

// A bag whose one owned property holds count new items valued 10, 11, ...
OwBag* OwnedBag(const OwnedCase& c) {
    auto* bag = MakeObject<OwBag>();
    const PropertyDescriptor* d = bag->extras.AddProperty(P("items"), OwItem::kClassID, c.typeWord, kOwned);
    EXPECT_NE(d, nullptr);
    void* value = bag->extras.GetValueAddress(d);
    for (uint32_t i = 0; i < c.count; ++i) {
        Object* item = Engine::CreateInstance<OwItem>(0, nullptr);
        static_cast<OwItem*>(item)->value = 10 + i;
        if (d->GetType() == kTypeBigArray)
            static_cast<BigArray<Object*>*>(value)->PushBack(item);
        else if (d->GetType() == kTypeSmallArray)
            static_cast<SmallArray<Object*>*>(value)->PushBack(item);
        else
            *static_cast<Object**>(value) = item;
    }
    return bag;
}

std::vector<uint32_t> Expected(const OwnedCase& c) {
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < c.count; ++i)
        values.push_back(10 + i);
    return values;
}

} // namespace

TEST_F(SerializerOwned, ObjectsReadInlineForADynamicPropertyBelongToItsSet) {
    for (const OwnedCase& c : kOwnedCases) {
        SCOPED_TRACE(c.name);
        OwBag* original = OwnedBag(c);
        const std::vector<uint8_t> bytes = Write(original);
        Object::Delete(original);
        ASSERT_EQ(OwItem::s_live, 0);

        auto* bag = static_cast<OwBag*>(Read(bytes));
        ASSERT_NE(bag, nullptr);
        EXPECT_EQ(Values(Named(bag->extras, P("items"))), Expected(c));
        EXPECT_EQ(OwItem::s_live, int(c.count));

        // Saved again, the objects go inline again: nothing is lost.
        const std::vector<uint8_t> again = Write(bag);
        auto* reread = static_cast<OwBag*>(Read(again));
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(Values(Named(reread->extras, P("items"))), Expected(c));
        Object::Delete(reread);
        EXPECT_EQ(OwItem::s_live, int(c.count));

        // A copy of the set names the same objects without owning them.
        {
            DynamicPropertiesSet copy(bag->extras);
            EXPECT_EQ(Named(copy, P("items")), Named(bag->extras, P("items")));
        }
        EXPECT_EQ(Values(Named(bag->extras, P("items"))), Expected(c));
        Object::Delete(bag);
        EXPECT_EQ(OwItem::s_live, 0);
    }
}

TEST_F(SerializerOwned, AGenericObjectKeepsPointersOfItsDynamicPropertiesAsPlaceholders) {
    for (const OwnedCase& c : kOwnedCases) {
        SCOPED_TRACE(c.name);
        OwBag* original = OwnedBag(c);
        std::vector<uint8_t> bytes = Write(original);
        Object::Delete(original);
        RenameClass(bytes, OwBag::kClassID, kUnknownBag, kEveryPlace);

        auto* generic = static_cast<GenericObject*>(Read(bytes, true));
        ASSERT_NE(generic, nullptr);
        // No object was made: each stored one is held by a placeholder in the list.
        EXPECT_EQ(OwItem::s_live, 0);
        const PropertyDescriptor* d = generic->properties.FindByID(P("items"));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->GetTypeInfo().IsGeneric());
        void* value = generic->properties.GetValueAddress(d);
        std::vector<uint32_t> values;
        const auto stored = [&values](const GenericObject& placeholder) {
            EXPECT_EQ(placeholder.ObjectClassID, OwItem::kClassID);
            const void* v = placeholder.properties.GetValue(P("value"));
            values.push_back(v ? *static_cast<const uint32_t*>(v) : 0u);
        };
        if (d->GetType() == kTypeBigArray)
            for (const GenericObject& g : *static_cast<BigArray<GenericObject>*>(value))
                stored(g);
        else if (d->GetType() == kTypeSmallArray)
            for (const GenericObject& g : *static_cast<SmallArray<GenericObject>*>(value))
                stored(g);
        else
            stored(*static_cast<GenericObject*>(value));
        EXPECT_EQ(values, Expected(c));
        Object::Delete(generic);
    }
}

TEST_F(SerializerOwned, LinksByIDIntoDynamicPropertiesFollowTheSetAsItGrows) {
    // The bag names an object by reference and by pointer; the reference loads
    // it once the bag is read, after later properties moved the set's block.
    constexpr ObjectID kBag = 0x7B00;
    constexpr ObjectID kPeer = 0x7B01;
    OwItem* peer = Item(7, kPeer);
    auto* bag = MakeObject<OwBag>(kBag);
    const PropertyDescriptor* d = bag->extras.AddProperty(P("friend"), OwItem::kClassID, W(kTypeReference), kSaved);
    ASSERT_NE(d, nullptr);
    *static_cast<Reference*>(bag->extras.GetValueAddress(d)) = Reference(peer);
    d = bag->extras.AddProperty(P("peer"), OwItem::kClassID, W(kTypeObjectPtr), kSaved);
    ASSERT_NE(d, nullptr);
    *static_cast<Object**>(bag->extras.GetValueAddress(d)) = peer;
    for (const char* name : {"a", "b", "c", "d"})
        ASSERT_NE(bag->extras.AddProperty(P(name), 0, W(kTypeU64), kSaved), nullptr);
    const std::vector<uint8_t> peerBytes = Write(peer);
    const std::vector<uint8_t> bagBytes = Write(bag);
    ASSERT_TRUE(DataLoader::Get()->SetData(kPeer, peerBytes.data(), uint32_t(peerBytes.size())));
    ASSERT_TRUE(DataLoader::Get()->SetData(kBag, bagBytes.data(), uint32_t(bagBytes.size())));
    // The reference held the peer's last binding: it goes with the bag.
    Object::Delete(bag);
    ASSERT_EQ(ObjectManager::Get()->FindObject(kPeer), nullptr);
    ASSERT_EQ(OwItem::s_live, 0);

    auto* read = static_cast<OwBag*>(LoadThroughLinkQueue(kBag, OwBag::kClassID));
    ASSERT_NE(read, nullptr);
    const OwItem* loaded = static_cast<const OwItem*>(ObjectManager::Get()->FindObject(kPeer));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->value, 7u);
    EXPECT_EQ(Named(read->extras, P("friend")), std::vector<const OwItem*>{loaded});
    EXPECT_EQ(Named(read->extras, P("peer")), std::vector<const OwItem*>{loaded});
    // Named by id, not made by the read: the set does not own it.
    EXPECT_FALSE(read->extras.FindByID(P("peer"))->flags & PropertyDescriptor::kOwnsPointer);
    Object::Delete(read);
    if (ManagedObject* left = ObjectManager::Get()->FindObject(kPeer))
        Object::Delete(left);
    EXPECT_EQ(OwItem::s_live, 0);
}

TEST_F(SerializerOwned, DeprecatedPropertiesHoldTheirInlineObjectsByValue) {
    // Owned members of a class that is gone are kept as "DeprecatedProperty"
    // values: placeholders inside the list, no object of their own.
    auto* holder = MakeObject<OwHolder>();
    holder->one = Item(40);
    holder->many.PushBack(Item(41));
    holder->many.PushBack(Item(42));
    std::vector<uint8_t> bytes = Write(holder);
    Object::Delete(holder);
    ASSERT_EQ(OwItem::s_live, 0);
    RenameClass(bytes, OwHolder::kClassID, kUnknownBag, kEveryPlace);

    auto* generic = static_cast<GenericObject*>(Read(bytes, true));
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(OwItem::s_live, 0);
    const PropertyDescriptor* one = generic->properties.FindByID(P("one"));
    const PropertyDescriptor* many = generic->properties.FindByID(P("many"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(many, nullptr);
    EXPECT_TRUE(one->GetTypeInfo().IsGenericObjectValue());
    EXPECT_TRUE(many->GetTypeInfo().IsGeneric());
    const auto* kept = static_cast<const GenericObject*>(generic->properties.GetValueAddress(one));
    EXPECT_EQ(*static_cast<const uint32_t*>(kept->properties.GetValue(P("value"))), 40u);
    const auto* list = static_cast<const BigArray<GenericObject>*>(generic->properties.GetValueAddress(many));
    ASSERT_EQ(list->GetSize(), 2u);
    EXPECT_EQ(*static_cast<const uint32_t*>((*list)[1].properties.GetValue(P("value"))), 42u);
    // A copy of the generic object copies the placeholders: each is freed once.
    auto* copy = static_cast<GenericObject*>(Engine::CreateInstance<GenericObject>(0, nullptr));
    *copy = *generic;
    Object::Delete(generic);
    Object::Delete(copy);
}

TEST_F(SerializerOwned, OwnedReferencesOfDynamicPropertiesReleaseTheirObjectsWithTheSet) {
    auto* bag = MakeObject<OwBag>();
    const PropertyDescriptor* d = bag->extras.AddProperty(P("ref"), OwItem::kClassID, W(kTypeReference),
                                                          kSaved | PropertyDescriptor::kOwnsReference);
    ASSERT_NE(d, nullptr);
    // A reference is written inline only with an id to name its object by.
    *static_cast<Reference*>(bag->extras.GetValueAddress(d)) = Reference(Item(50, 0x7C01));
    const std::vector<uint8_t> bytes = Write(bag);
    Object::Delete(bag);
    ASSERT_EQ(OwItem::s_live, 0);

    auto* read = static_cast<OwBag*>(Read(bytes));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Values(Named(read->extras, P("ref"))), std::vector<uint32_t>{50});
    Object::Delete(read);
    EXPECT_EQ(OwItem::s_live, 0);
}
