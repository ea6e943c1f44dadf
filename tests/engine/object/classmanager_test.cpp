#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmanager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ClassRegistry : public ::testing::Test {
protected:
    void SetUp() override { StartTestObjectModel(); }
    void TearDown() override { StopTestObjectModel(); }
};

TEST_F(ClassRegistry, ValidationNumbersTreeInheritsFlagsAndBuildsVersionTables) {
    constexpr uint32_t kDO = ClassDescriptor::kDataObject, kGD = ClassDescriptor::kGraphicData,
                       kPN = ClassDescriptor::kPathNoInstance, kAB = ClassDescriptor::kAbstract,
                       kNE = ClassDescriptor::kNotificationEvent, kSD = ClassDescriptor::kStopDataObject;
    struct Case {
        const ClassDescriptor* d;
        int16_t entry, exit;
        uint32_t flags;
        const ClassDescriptor* base;
        std::vector<VersionEntry> versions;
    };
    const ClassDescriptor* animal = &Animal::s_classDescriptor;
    const ClassDescriptor* dog = &Dog::s_classDescriptor;
    const Case cases[] = {
        {&Object::s_classDescriptor, 1, 18, kAB, nullptr, {}},
        // The numbering links direct children of Object too.
        {&ManagedObject::s_classDescriptor, 2, 17, 0, &Object::s_classDescriptor, {}},
        {&ObjectAllocator::s_classDescriptor, 3, 4, kAB, &ManagedObject::s_classDescriptor, {}},
        {&Probe::s_classDescriptor, 5, 6, 0, &ManagedObject::s_classDescriptor, {}},
        {&Node::s_classDescriptor, 7, 8, 0, &ManagedObject::s_classDescriptor, {}},
        {animal, 9, 16, kAB | kDO | kGD | kNE, &ManagedObject::s_classDescriptor, {{Animal::kClassID, 1}}},
        {&Cat::s_classDescriptor, 10, 11, kSD | kGD, animal, {{Animal::kClassID, 1}}},
        {dog, 12, 15, kPN | kDO | kGD, animal, {{Animal::kClassID, 1}, {Dog::kClassID, 2}}},
        {&Puppy::s_classDescriptor, 13, 14, kPN | kDO | kGD, dog, {{Animal::kClassID, 1}, {Dog::kClassID, 2}}},
        // Value classes after the Object tree, in ascending class id.
        {&Rect::s_classDescriptor, 19, 20, 0, nullptr, {}},
        {&Color::s_classDescriptor, 21, 22, ClassDescriptor::kNoIdentity, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d->name);
        EXPECT_EQ(c.d->treeEntry, c.entry);
        EXPECT_EQ(c.d->treeExit, c.exit);
        EXPECT_EQ(c.d->classFlags, c.flags);
        EXPECT_EQ(c.d->baseDescriptor, c.base);
        ASSERT_EQ(c.d->versionCount, c.versions.size());
        for (size_t i = 0; i < c.versions.size(); ++i) {
            EXPECT_EQ(c.d->versionTable[i].classID, c.versions[i].classID);
            EXPECT_EQ(c.d->versionTable[i].version, c.versions[i].version);
        }
    }
    EXPECT_TRUE(ClassManager::Get()->IsValidated());
    // The flagged member is recorded.
    EXPECT_EQ(Color::s_classDescriptor.flaggedProperty, &Color::s_classDescriptor.properties[4]);
}

TEST_F(ClassRegistry, KindTests) {
    Puppy* puppy = static_cast<Puppy*>(ClassManager::CreateObject(Puppy::kClassID, nullptr));
    Cat* cat = static_cast<Cat*>(ClassManager::CreateObject(Cat::kClassID, nullptr));
    ASSERT_NE(puppy, nullptr);
    ASSERT_NE(cat, nullptr);
    constexpr ClassID kOldDogName = 0x12345678;
    ClassManager::AddClassAlias(Dog::kClassID, kOldDogName);
    struct Case {
        const char* what;
        const Object* object;
        ClassID id;
        bool expected;
    };
    const Case cases[] = {
        {"puppy is puppy", puppy, Puppy::kClassID, true},
        {"puppy is dog", puppy, Dog::kClassID, true},
        {"puppy is animal", puppy, Animal::kClassID, true},
        {"puppy is managed", puppy, ManagedObject::kClassID, true},
        {"puppy is object", puppy, Object::kClassID, true},
        {"puppy is not cat", puppy, Cat::kClassID, false},
        {"cat is not dog", cat, Dog::kClassID, false},
        {"cat is not puppy", cat, Puppy::kClassID, false},
        {"puppy is not a value class", puppy, Color::kClassID, false},
        {"puppy is not node", puppy, Node::kClassID, false},
        // An alias is not a registered class id: only the own id would match.
        {"alias id is not looked up", puppy, kOldDogName, false},
        {"unregistered id", puppy, 0xDEADBEEF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.object->IsKindOfID(c.id), c.expected);
        if (const ClassDescriptor* d = ClassManager::FindClass(c.id)) {
            EXPECT_EQ(c.object->IsKindOf(d), c.expected);
            EXPECT_EQ(dynamic_cast<const Dog*>(c.object) != nullptr, c.object->IsKindOf(&Dog::s_classDescriptor));
        }
    }
    EXPECT_EQ(ClassManager::FindClassByAlias(kOldDogName), &Dog::s_classDescriptor);
    Object::Delete(puppy);
    Object::Delete(cat);
}

TEST_F(ClassRegistry, UnregisteredIdMatchesOnlyOwnClass) {
    // A class that is not registered is known only by its own id.
    Node node;
    struct Unregistered : ManagedObject {
        ClassID GetClassID() const override { return 0xABCDEF01; }
    } stray;
    EXPECT_TRUE(stray.IsKindOfID(0xABCDEF01));
    EXPECT_FALSE(stray.IsKindOfID(0xABCDEF02));
    EXPECT_FALSE(node.IsKindOfID(0xABCDEF01));
}

TEST_F(ClassRegistry, LookupsAreNullSafeAndRegistrationReplaces) {
    EXPECT_EQ(ClassManager::FindClass(0xDEADBEEF), nullptr);
    EXPECT_EQ(ClassManager::FindClassByAlias(0xDEADBEEF), nullptr);
    EXPECT_EQ(ClassManager::FindEnum(0xDEADBEEF), nullptr);
    EXPECT_EQ(ClassManager::FindEnumAlias(0xDEADBEEF), nullptr);
    EXPECT_EQ(ClassManager::CreateObject(0xDEADBEEF, nullptr), nullptr);
    // Abstract classes have no factory.
    EXPECT_EQ(ClassManager::CreateObject(Animal::kClassID, nullptr), nullptr);

    // An alias of an unregistered class resolves to null.
    ClassManager::AddClassAlias(0xDEADBEEF, 0x1111);
    EXPECT_EQ(ClassManager::FindClassByAlias(0x1111), nullptr);

    // Registering the same id again keeps the second descriptor; its index is
    // the map size at that call.
    const uint32_t size = ClassManager::Get()->GetClassCount();
    ClassDescriptor second = Cat::s_classDescriptor;
    ClassManager::RegisterClass(&second);
    EXPECT_EQ(ClassManager::FindClass(Cat::kClassID), &second);
    EXPECT_EQ(second.classIndex, size);
    EXPECT_EQ(ClassManager::Get()->GetClassCount(), size);
    ClassManager::RegisterClass(&Cat::s_classDescriptor);
}

TEST_F(ClassRegistry, Enums) {
    EXPECT_EQ(ClassManager::FindEnum(kAnimalMood.enumID), &kAnimalMood);
    EXPECT_EQ(ClassManager::FindEnum(kStandaloneEnum.enumID), &kStandaloneEnum);
    ASSERT_EQ(ClassManager::Get()->GetEnumList().GetSize(), 1u);
    // A nested enum of a base class is found from the derived class.
    EXPECT_EQ(ClassManager::FindEnumInClass(&Puppy::s_classDescriptor, kAnimalMood.enumID), &kAnimalMood);
    // Not nested anywhere up the chain: the global map answers.
    EXPECT_EQ(ClassManager::FindEnumInClass(&Puppy::s_classDescriptor, kStandaloneEnum.enumID), &kStandaloneEnum);
    ClassManager::AddEnumAlias(kAnimalMood.enumID, 0x4242);
    EXPECT_EQ(ClassManager::FindEnumAlias(0x4242), &kAnimalMood);
    ClassManager::AddEnumAlias(0xDEADBEEF, 0x4343);
    EXPECT_EQ(ClassManager::FindEnumAlias(0x4343), nullptr);
}

TEST_F(ClassRegistry, DerivedClassIDs) {
    SmallArray<ClassID> concrete, all;
    ClassManager::GetDerivedClassIDs(&Animal::s_classDescriptor, false, &concrete);
    ClassManager::GetDerivedClassIDs(&Animal::s_classDescriptor, true, &all);
    // Class-map order is ascending id: Cat, Dog, Puppy (Animal itself is abstract).
    ASSERT_EQ(concrete.GetSize(), 3u);
    EXPECT_EQ(concrete[0], Cat::kClassID);
    EXPECT_EQ(concrete[1], Dog::kClassID);
    EXPECT_EQ(concrete[2], Puppy::kClassID);
    ASSERT_EQ(all.GetSize(), 4u);
    EXPECT_EQ(all[0], Animal::kClassID);
}

TEST_F(ClassRegistry, CreateObjectByIdUsesPlacementAndFactoryIds) {
    alignas(16) unsigned char storage[sizeof(Dog)];
    const int32_t live = Dog::s_live.load();
    Object* placed = ClassManager::CreateObject(Dog::kClassID, storage);
    ASSERT_EQ(static_cast<void*>(placed), static_cast<void*>(storage));
    EXPECT_EQ(placed->GetClassID(), Dog::kClassID);
    EXPECT_EQ(Dog::s_live.load(), live + 1);
    static_cast<Dog*>(placed)->~Dog();

    // The object manager's creation registers the id.
    ManagedObject* dog = ObjectManager::Get()->CreateObject(Dog::kClassID, 5000, nullptr);
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(ObjectManager::Get()->FindObject(5000), dog);
    EXPECT_TRUE(dog->IsRegistered());
    // Asking again for the id returns the object already registered.
    EXPECT_EQ(ObjectManager::Get()->CreateObject(Cat::kClassID, 5000, nullptr), dog);
    Object::Delete(dog);
    EXPECT_EQ(ObjectManager::Get()->FindObject(5000), nullptr);
    EXPECT_EQ(Dog::s_live.load(), live);
}

TEST(ClassIds, AreTheCrcOfTheNameAndComputedAtCompileTime) {
    static_assert(Dog::kClassID == Crc32::HashStringConst("Dog"));
    static_assert(ManagedObject::kClassID == 0xBB96607Du);
    static_assert(ObjectAllocator::kClassID == 0x22u);
    EXPECT_EQ(Engine::StringToID("Dog"), Dog::kClassID);
    EXPECT_EQ(Engine::StringToID(nullptr), 0u);
    EXPECT_EQ(Engine::StringToID("Entity::EntityCategory"), Crc32::HashStringConst("Entity::EntityCategory"));
}

TEST(PropertyDescriptors, PrepareCompletesTheLocationWord) {
    struct Case {
        const char* what;
        uint32_t flags, typeWord, location, expected;
    };
    const Case cases[] = {
        // A packed zefBool at bit 14 of a 64-bit word at byte offset 96.
        {"packed bool", 0, 0x60C00000u, 0x018001C0u, 0x018109C0u},
        // A packed enum of 3 bits: width 3, type 25.
        {"packed enum", 0, 0x61D90000u, 0x01800000u, 0x01811819u},
        // Arrays record their element type, not their own.
        {"static array of floats", 0, PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeFloat, 4), 0x40000u,
         0x4000Au},
        {"small array of handles", 0, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeHandle), 0, 18u},
        {"big array of references", 0, PropertyDescriptor::MakeTypeWord(kTypeBigArray, kTypeReference), 0, 28u},
        {"indirect", PropertyDescriptor::kIndirect, PropertyDescriptor::MakeTypeWord(kTypeU32), 0x80000u,
         0x80000u | (1u << 17) | 7u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyDescriptor d{c.flags, 1, 0, c.typeWord, c.location, nullptr, nullptr, 0};
        d.Prepare();
        EXPECT_EQ(d.location, c.expected);
    }
}

TEST(PropertyDescriptors, AddressesArraysAndOwnership) {
    Color color;
    color.flags = 0x18;
    const PropertyDescriptor& visible = Color::s_classDescriptor.properties[2];
    EXPECT_EQ(visible.GetValueAddress(&color), &color.flags);
    EXPECT_EQ(visible.GetBitIndex(), 3u);
    // No storage: no address at all.
    const PropertyDescriptor& computed = Color::s_classDescriptor.properties[4];
    EXPECT_EQ(computed.GetRawAddress(&color), nullptr);
    EXPECT_EQ(computed.GetValueAddress(&color), nullptr);

    struct Holder {
        float values[4];
        SmallArray<int32_t> list;
    } holder{};
    holder.list.PushBack(7);
    holder.list.PushBack(8);
    PropertyDescriptor fixed = PropertyDescriptor::Make({0, PropertyDescriptor::MakeTypeWord(kTypeStaticArray, kTypeFloat, 4)}, 0);
    fixed.location |= PropertyDescriptor::MakeLocation(offsetof(Holder, values));
    PropertyDescriptor small = PropertyDescriptor::Make({0, PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeS32)}, 0);
    small.location |= PropertyDescriptor::MakeLocation(offsetof(Holder, list));
    EXPECT_EQ(fixed.GetArrayCount(&holder), 4u);
    EXPECT_EQ(fixed.GetElementAddress(&holder, 2), &holder.values[2]);
    EXPECT_EQ(small.GetArrayCount(&holder), 2u);
    EXPECT_EQ(*static_cast<int32_t*>(small.GetElementAddress(&holder, 1)), 8);

    PropertyDescriptor owned = PropertyDescriptor::Make({0, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr)},
                                                        PropertyDescriptor::kOwnsPointer);
    PropertyDescriptor plain = PropertyDescriptor::Make({0, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr)}, 0);
    PropertyDescriptor embedded = PropertyDescriptor::Make({0, PropertyDescriptor::MakeTypeWord(kTypeObject)}, 0);
    PropertyDescriptor number = PropertyDescriptor::Make({0, PropertyDescriptor::MakeTypeWord(kTypeS32)}, 0);
    EXPECT_TRUE(owned.OwnsObjects());
    EXPECT_FALSE(plain.OwnsObjects());
    EXPECT_TRUE(embedded.OwnsObjects());
    EXPECT_TRUE(plain.OwnsObjects(false, false));
    EXPECT_FALSE(plain.OwnsObjects(false, true));
    EXPECT_TRUE(owned.OwnsObjects(false, true));
    EXPECT_FALSE(number.OwnsObjects(false, false));
    EXPECT_EQ(owned.GetStorageKind(), 1u);
    EXPECT_EQ(plain.GetStorageKind(), 0u);
}

TEST_F(ClassRegistry, MemberGapTotalCountsSharedBitFieldUnitsOnce) {
    // r(0,1) g(1,1), then two bits sharing the 8-byte word at 8: gaps 0 + 6.
    EXPECT_EQ(Color::s_classDescriptor.GetMemberGapTotal(), 6);
    // x(0,4) w(8,4): one gap of 4.
    EXPECT_EQ(Rect::s_classDescriptor.GetMemberGapTotal(), 4);
}

TEST_F(ClassRegistry, ValueClassesCopyAndDetachThroughTheirDescriptor) {
    Color source;
    source.r = 9;
    source.flags = 3;
    Color target;
    EXPECT_EQ(Color::s_classDescriptor.clone(&source, &target), &target);
    EXPECT_EQ(target.r, 9);
    EXPECT_EQ(target.flags, 3u);
    Color::s_classDescriptor.detach(&target);
    EXPECT_EQ(target.r, 0);
    EXPECT_EQ(target.flags, 0u);
}

} // namespace
