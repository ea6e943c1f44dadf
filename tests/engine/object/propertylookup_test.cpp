#include "engine/object/classdescriptor.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/propertydescriptor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PropertyDescriptor Member(uint32_t id, uint32_t offset) {
    PropertyDescriptor d{};
    d.propertyID = id;
    d.typeWord = PropertyDescriptor::MakeTypeWord(kTypeS32);
    d.location = PropertyDescriptor::MakeLocation(offset) | kTypeS32;
    return d;
}

// Root (a@0, b@4) <- Mid (b@8 hides Root's, c@12) <- Top (d@16, two packed members at 20).
struct Chain {
    PropertyDescriptor root[2] = {Member(0xA, 0), Member(0xB, 4)};
    PropertyDescriptor mid[2] = {Member(0xB, 8), Member(0xC, 12)};
    PropertyDescriptor top[3] = {Member(0xD, 16), Member(0xE, 20), Member(0xF, 20)};
    ClassDescriptor rootClass{}, midClass{}, topClass{};
    Chain() {
        rootClass.properties = root;
        rootClass.propertyCount = 2;
        midClass.properties = mid;
        midClass.propertyCount = 2;
        midClass.baseDescriptor = &rootClass;
        topClass.properties = top;
        topClass.propertyCount = 3;
        topClass.baseDescriptor = &midClass;
    }
};

TEST(PropertyLookup, ByIdAndOffsetMostDerivedFirst) {
    Chain chain;
    struct Case {
        uint32_t id;
        const PropertyDescriptor* expected;
    };
    const Case byId[] = {
        {0xA, &chain.root[0]}, {0xB, &chain.mid[0]}, {0xD, &chain.top[0]}, {0x99, nullptr},
    };
    for (const Case& c : byId) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ClassDescriptor::FindProperty(&chain.topClass, c.id), c.expected);
    }
    const Case byOffset[] = {
        {0, &chain.root[0]}, {8, &chain.mid[0]}, {20, &chain.top[1]}, {4, &chain.root[1]}, {24, nullptr},
    };
    for (const Case& c : byOffset) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ClassDescriptor::FindPropertyAtOffset(&chain.topClass, c.id), c.expected);
    }
    alignas(8) char object[32];
    EXPECT_EQ(ClassDescriptor::FindPropertyAtAddress(&chain.topClass, object, object + 12), &chain.mid[1]);
    EXPECT_EQ(ClassDescriptor::FindProperty(&chain.rootClass, 0xC), nullptr);
}

TEST(PropertyLookup, PerObjectListAnswersFirst) {
    Chain chain;
    chain.topClass.classFlags = ClassDescriptor::kDynamicProperties;
    chain.topClass.dynamicPropertiesOffset = 8;
    alignas(16) char object[8 + sizeof(DynamicPropertiesSet)] = {};
    auto* set = new (object + 8) DynamicPropertiesSet();
    set->SetOwnerOffset(8);
    // No list yet: the static lookup answers.
    EXPECT_EQ(ClassDescriptor::FindPropertyForObject(&chain.topClass, 0xB, object), &chain.mid[0]);
    const PropertyDescriptor* own = set->AddProperty(0xB, 0, PropertyDescriptor::MakeTypeWord(kTypeFloat), 0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ClassDescriptor::FindPropertyForObject(&chain.topClass, 0xB, object), own);
    EXPECT_EQ(ClassDescriptor::FindPropertyForObject(&chain.topClass, 0xA, object), &chain.root[0]);
    // Without the class flag the list is not looked at.
    chain.topClass.classFlags = 0;
    EXPECT_EQ(ClassDescriptor::FindPropertyForObject(&chain.topClass, 0xB, object), &chain.mid[0]);
    set->~DynamicPropertiesSet();
}

} // namespace
