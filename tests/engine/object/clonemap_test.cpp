#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/clonemap.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmodel.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"

#include <gtest/gtest.h>

#include <cstddef>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

int g_cloneMapDestroyed = 0;

// The kind references are replaced for, and a class under it.
class CmActor : public ManagedObject {
    KV_REFLECTED_CLASS(CmActor)

public:
    Object* Clone(Object* destination) const override {
        auto* copy = destination ? static_cast<CmActor*>(destination)
                                 : static_cast<CmActor*>(Engine::CreateInstance<CmActor>(0, nullptr));
        ManagedObject::Clone(copy);
        return copy;
    }
};
class CmHero : public CmActor {
    KV_REFLECTED_CLASS(CmHero)
};

// A node with a handle to an actor, a handle of an unrelated class, an owned
// child and an array of actor handles.
class CmNode : public ManagedObject {
    KV_REFLECTED_CLASS(CmNode)

public:
    static PropertyDescriptor s_properties[4];
    ~CmNode() override {
        ++g_cloneMapDestroyed;
        Object::Delete(child);
    }
    Object* Clone(Object* destination) const override {
        auto* copy = destination ? static_cast<CmNode*>(destination)
                                 : static_cast<CmNode*>(Engine::CreateInstance<CmNode>(0, nullptr));
        ManagedObject::Clone(copy);
        Engine::Initializer::AssignHandle(&copy->actor, actor);
        Engine::Initializer::AssignHandle(&copy->other, other);
        copy->child = child ? static_cast<CmNode*>(child->Clone(nullptr)) : nullptr;
        copy->value = value;
        return copy;
    }
    Handle actor;
    Handle other;
    CmNode* child = nullptr;
    SmallArray<Handle> crowd;
    int32_t value = 0;
};

inline constinit ClassDescriptor CmActor::s_classDescriptor =
    Engine::DescribeClass<CmActor>("CmActor", ManagedObject::kClassID);
inline void CmActor::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
inline constinit ClassDescriptor CmHero::s_classDescriptor = Engine::DescribeClass<CmHero>("CmHero", CmActor::kClassID);
inline void CmHero::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

PropertyDescriptor CmNode::s_properties[4] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("actor"), CmActor::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeHandle), PropertyDescriptor::MakeLocation(offsetof(CmNode, actor)), nullptr,
     nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("other"), Crc32::HashStringConst("CmNode"),
     PropertyDescriptor::MakeTypeWord(kTypeHandle), PropertyDescriptor::MakeLocation(offsetof(CmNode, other)), nullptr,
     nullptr, 0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kOwnsPointer, Crc32::HashStringConst("child"),
     Crc32::HashStringConst("CmNode"), PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(CmNode, child)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("crowd"), CmActor::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeHandle),
     PropertyDescriptor::MakeLocation(offsetof(CmNode, crowd)), nullptr, nullptr, 0},
};
inline constinit ClassDescriptor CmNode::s_classDescriptor =
    Engine::DescribeClass<CmNode>("CmNode", ManagedObject::kClassID, 0, CmNode::s_properties, 4);
inline void CmNode::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

class CloneMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        CmActor::RegisterClass();
        CmHero::RegisterClass();
        CmNode::RegisterClass();
        ClassManager::Validate();
        g_cloneMapDestroyed = 0;
    }
    void TearDown() override { Engine::ObjectModel::ShutDown(); }
    static CmNode* Node(int32_t value) {
        auto* node = static_cast<CmNode*>(Engine::CreateInstance<CmNode>(0, nullptr));
        node->value = value;
        return node;
    }
    // Takes the answer of FindOrClone and gives its object.
    static CmNode* Take(HandleContainer* binding) {
        auto* object = static_cast<CmNode*>(binding->ReadRaw());
        HandleValue::ReleaseBinding(binding);
        return object;
    }
};

TEST_F(CloneMapTest, GraphIsClonedOnceWithCyclesRepointedAndExternalsKept) {
    auto* external = static_cast<CmActor*>(Engine::CreateInstance<CmActor>(0, nullptr));
    CmNode* root = Node(1);
    root->child = Node(2);
    root->actor = Handle(external);
    root->child->other = Handle(root); // back to the root: a cycle
    {
        CloneMap map;
        CmNode* copy = Take(map.FindOrClone(root));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, root);
        EXPECT_EQ(copy->value, 1);
        ASSERT_NE(copy->child, nullptr);
        EXPECT_NE(copy->child, root->child);
        EXPECT_EQ(copy->child->other.Get(), copy);     // inside the group: the copy
        EXPECT_EQ(copy->actor.Get(), external);         // outside it: unchanged
        EXPECT_EQ(root->child->other.Get(), root);      // the source is untouched
        EXPECT_NE(Handle(copy).GetContainer()->state.load() & HandleContainer::kInstanceCopy, 0u);
        EXPECT_EQ(Handle(root).GetContainer()->state.load() & HandleContainer::kInstanceCopy, 0u);

        // Shared: the second request answers the first copy.
        EXPECT_EQ(Take(map.FindOrClone(root)), copy);
        ASSERT_EQ(map.GetSize(), 1u);
        EXPECT_EQ(map[0].source->GetBindingCount(), 1u);
        EXPECT_EQ(map[0].copy->GetBindingCount(), 1u);
        EXPECT_EQ(g_cloneMapDestroyed, 0);
    }
    // The map held the last bindings: both graphs (two nodes each) are gone.
    EXPECT_EQ(g_cloneMapDestroyed, 4);
    Object::Delete(external);
}

TEST_F(CloneMapTest, UnpublishedSourceIsNeverMatched) {
    CmNode* root = Node(3);
    CloneMap map;
    CmNode* first = Take(map.FindOrClone(root));
    // The source's container loses its published bit: the pair no longer matches.
    HandleContainer* source = map[0].source;
    source->ClearBits(HandleContainer::kPublished);
    CmNode* second = Take(map.FindOrClone(root));
    EXPECT_NE(second, first);
    EXPECT_EQ(map.GetSize(), 2u);
    source->SetBits(HandleContainer::kPublished);
    map.Clear();
    EXPECT_EQ(map.GetSize(), 0u);
}

TEST_F(CloneMapTest, ClearKeepsObjectsOthersStillBind) {
    CmNode* root = Node(4);
    Reference keep(root);
    CloneMap map;
    Reference copy(Take(map.FindOrClone(root)));
    map.Clear();
    EXPECT_EQ(g_cloneMapDestroyed, 0);
    EXPECT_EQ(static_cast<CmNode*>(copy.Get())->value, 4);
    copy.Release();
    keep.Release();
    EXPECT_EQ(g_cloneMapDestroyed, 2);
}

TEST_F(CloneMapTest, ReplaceReferencesFollowsDeclaredKindsAndOwnership) {
    auto* target = static_cast<CmHero*>(Engine::CreateInstance<CmHero>(0, nullptr));
    auto* replacement = static_cast<CmHero*>(Engine::CreateInstance<CmHero>(0, nullptr));
    CmNode* root = Node(5);
    root->actor = Handle(target);
    root->other = Handle(target); // declared with an unrelated class: left alone
    root->crowd.PushBack(Handle(target));
    root->crowd.PushBack(Handle(replacement));
    root->crowd.PushBack(Handle(target));
    root->child = Node(6);
    root->child->actor = Handle(target); // owned: searched

    struct Case {
        const char* name;
        ClassID classID;
        ClassID base;
        bool replaced;
    };
    const Case cases[] = {
        {"unknown class", 0x1234567u, CmActor::kClassID, false},
        {"unrelated base", CmNode::kClassID, Crc32::HashStringConst("Nothing"), false},
        {"actor base", CmNode::kClassID, CmActor::kClassID, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceReferences(root, c.classID, target, replacement, c.base);
        ManagedObject* expected = c.replaced ? static_cast<ManagedObject*>(replacement) : target;
        EXPECT_EQ(root->actor.Get(), expected);
        EXPECT_EQ(root->other.Get(), target);
        EXPECT_EQ(root->crowd[0].Get(), expected);
        EXPECT_EQ(root->crowd[1].Get(), replacement);
        EXPECT_EQ(root->crowd[2].Get(), expected);
        EXPECT_EQ(root->child->actor.Get(), expected);
    }
    Object::Delete(root);
    Object::Delete(target);
    Object::Delete(replacement);
}

TEST_F(CloneMapTest, NotOwnedChildIsNotSearched) {
    auto* target = static_cast<CmActor*>(Engine::CreateInstance<CmActor>(0, nullptr));
    auto* replacement = static_cast<CmActor*>(Engine::CreateInstance<CmActor>(0, nullptr));
    CmNode* root = Node(7);
    CmNode* other = Node(8);
    other->actor = Handle(target);
    root->other = Handle(other); // a handle does not own
    ReplaceReferences(root, CmNode::kClassID, target, replacement, CmActor::kClassID);
    EXPECT_EQ(other->actor.Get(), target);
    Object::Delete(root);
    Object::Delete(other);
    Object::Delete(target);
    Object::Delete(replacement);
}

} // namespace
