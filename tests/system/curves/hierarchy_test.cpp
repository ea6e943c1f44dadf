#include "curvetestworld.h"

#include "engine/object/classfactory.h"
#include "engine/world/hierarchy.h"
#include "kestle/memory/memalloc.h"
#include "engine/object/initializer.h"

#include <memory>
#include <vector>

namespace {

zefMatrix44 Rotated(float angle, float x, float y, float z) {
    zefMatrix44 m = zefMatrix44::FromAxisAngle(zefVector4::UnitZ(), angle);
    m.row[3] = zefVector4::Set(x, y, z, 1.0f);
    return m;
}

void ExpectMatrixNear(const zefMatrix44& a, const zefMatrix44& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-5f) << "row " << r << " column " << c;
}

// An entity with its node, owned by the test.
struct Node {
    explicit Node(std::vector<RecordingEntity::Call>* log) : entity(log) {
        entity.SetHierarchy(&node);
        node.SetOwner(&entity);
    }
    RecordingEntity entity;
    Hierarchy node;
};

void Attach(Node* parent, Node* child) {
    child->node.SetSibling(parent->node.GetChild());
    parent->node.SetChild(&child->entity);
}

using HierarchyTest = CurveTestWorld;

} // namespace

TEST_F(HierarchyTest, ConstraintTable) {
    const zefMatrix44 parent = Rotated(0.5f, 10.0f, 20.0f, 30.0f);
    const zefMatrix44 current = Rotated(-1.0f, 1.0f, 2.0f, 3.0f);
    zefMatrix44 local = Rotated(0.25f, 1.0f, 0.0f, 0.0f);
    zefMatrix44 full;
    zefMatrix44::Multiply(&full, parent, local);

    struct Case {
        const char* name;
        int32_t constraint;
        zefMatrix44 local;
        bool moves;
        zefMatrix44 expected;
    };
    zefMatrix44 position = current;
    position.row[3] = full.row[3];
    zefMatrix44 rotation = full;
    rotation.row[3] = current.row[3];
    zefMatrix44 fromChild = current;
    fromChild.row[3] = zefVector4::Add(parent.row[3], current.row[0]);
    zefMatrix44 atParent = current;
    atParent.row[3] = parent.row[3];

    const Case cases[] = {
        {"all, identity local", HierarchyConstraint_ALL, *zefMatrix44::Identity(), true, parent},
        {"all", HierarchyConstraint_ALL, local, true, full},
        {"position", HierarchyConstraint_POSITION, local, true, position},
        {"rotation", HierarchyConstraint_ROTATION, local, true, rotation},
        {"position from child, (1, 0, 0)", HierarchyConstraint_POSITION_FROM_CHILD, local, true, fromChild},
        {"position from child, zero", HierarchyConstraint_POSITION_FROM_CHILD, Rotated(0.7f, 0, 0, 0), true, atParent},
        {"unknown value", 7, local, false, current},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RecordingEntity::Call> log;
        Node n(&log);
        n.entity.SetWorldMatrix(current);
        n.node.SetLocalMatrix(c.local);
        n.node.SetConstraint(c.constraint);
        n.node.ApplyParentMatrix(parent);
        ASSERT_EQ(log.size(), c.moves ? 1u : 0u);
        if (c.moves) {
            EXPECT_TRUE(log[0].notify);
        }
        ExpectMatrixNear(n.entity.GetOwnWorldMatrix(), c.expected);
    }
}

// root -> {a -> {a1}, b}; the node with an unknown constraint still moves its children.
TEST_F(HierarchyTest, ChildrenFollowDepthFirstWithTheirParentsNewMatrix) {
    std::vector<RecordingEntity::Call> log;
    auto root = std::make_unique<Node>(&log);
    auto a = std::make_unique<Node>(&log);
    auto a1 = std::make_unique<Node>(&log);
    auto b = std::make_unique<Node>(&log);
    Attach(root.get(), b.get()); // list order: a, then b
    Attach(root.get(), a.get());
    Attach(a.get(), a1.get());
    a->node.SetLocalMatrix(Rotated(0.0f, 1.0f, 0.0f, 0.0f));
    a1->node.SetLocalMatrix(Rotated(0.0f, 0.0f, 1.0f, 0.0f));
    b->node.SetLocalMatrix(Rotated(0.0f, 0.0f, 0.0f, 1.0f));
    root->node.SetConstraint(7);
    root->entity.SetWorldMatrix(Rotated(0.0f, 100.0f, 0.0f, 0.0f));

    root->node.ApplyParentMatrix(Rotated(0.0f, -50.0f, 0.0f, 0.0f));

    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].entity, &a->entity);
    EXPECT_EQ(log[1].entity, &a1->entity);
    EXPECT_EQ(log[2].entity, &b->entity);
    ExpectMatrixNear(root->entity.GetOwnWorldMatrix(), Rotated(0.0f, 100.0f, 0.0f, 0.0f));
    ExpectMatrixNear(a->entity.GetOwnWorldMatrix(), Rotated(0.0f, 101.0f, 0.0f, 0.0f));
    ExpectMatrixNear(a1->entity.GetOwnWorldMatrix(), Rotated(0.0f, 101.0f, 1.0f, 0.0f));
    ExpectMatrixNear(b->entity.GetOwnWorldMatrix(), Rotated(0.0f, 100.0f, 0.0f, 1.0f));
}

TEST_F(HierarchyTest, CloneCopiesLocalConstraintAndFatherButNoChildren) {
    std::vector<RecordingEntity::Call> log;
    // The parent belongs to the handle manager once a reference holds it.
    Entity* parent = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Node source(&log);
    Node child(&log);
    Node sibling(&log);
    Attach(&source, &child);
    source.node.SetSibling(&sibling.entity);
    source.node.SetLocalMatrix(Rotated(0.3f, 4.0f, 5.0f, 6.0f));
    source.node.SetConstraint(HierarchyConstraint_ROTATION);
    source.node.GetFather().Set(HierarchyHandle::kKindObject, Reference(parent));
    Hierarchy* copy = source.node.Clone(nullptr);
    ASSERT_NE(copy, nullptr);
    ExpectMatrixNear(copy->GetLocalMatrix(), source.node.GetLocalMatrix());
    EXPECT_EQ(copy->GetConstraint(), HierarchyConstraint_ROTATION);
    EXPECT_EQ(copy->GetFather().GetKind(), HierarchyHandle::kKindObject);
    EXPECT_EQ(copy->GetFather().GetParent().GetRaw(), parent);
    EXPECT_EQ(copy->GetOwner(), &source.entity); // no clone context: the owner is stored as it is
    EXPECT_EQ(copy->GetChild(), nullptr);
    EXPECT_EQ(copy->GetSibling(), nullptr);
    copy->Destroy();
    EXPECT_TRUE(copy->GetFather().GetParent().GetRaw() == nullptr);
    copy->~Hierarchy();
    System::Memory::FreeObjectStorageAuto(copy);
    source.node.GetFather().Destroy();
}

TEST_F(HierarchyTest, WorldMatrixFollowsTheParentLinkAndConstructRefusesNull) {
    std::vector<RecordingEntity::Call> log;
    Entity* parent = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Node child(&log);
    parent->SetWorldMatrix(Rotated(0.0f, 3.0f, 0.0f, 0.0f));
    child.node.SetLocalMatrix(Rotated(0.0f, 0.0f, 2.0f, 0.0f));
    child.node.GetFather().Set(HierarchyHandle::kKindObject, Reference(parent));
    ExpectMatrixNear(child.entity.GetWorldMatrix(), Rotated(0.0f, 3.0f, 2.0f, 0.0f));
    EXPECT_EQ(child.entity.GetPosition().y, 2.0f);
    child.node.GetFather().Destroy();
    EXPECT_EQ(Hierarchy::Construct(nullptr, 0), nullptr);
}

// Owner and parent cloned in the same operation: the copy's owner and Father follow them.
TEST_F(HierarchyTest, CloneInAContextRemapsOwnerAndFather) {
    Entity* owner = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Entity* ownerCopy = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Entity* parent = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Entity* parentCopy = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    Hierarchy node;
    node.SetOwner(owner);
    node.GetFather().Set(HierarchyHandle::kKindObject, Reference(parent));
    Reference keepCopy(parentCopy); // the copy's life does not hang on the clone alone

    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    owner->Clone(ownerCopy);
    parent->Clone(parentCopy);
    Hierarchy* copy = node.Clone(nullptr);
    Engine::Initializer::PopContext();

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwner(), ownerCopy);
    EXPECT_EQ(copy->GetFather().GetParent().Get(), parentCopy);
    EXPECT_EQ(node.GetFather().GetParent().Get(), parent);
    copy->~Hierarchy();
    System::Memory::FreeObjectStorageAuto(copy);
    node.Destroy();
    Object::Delete(owner);
    Object::Delete(ownerCopy);
}
