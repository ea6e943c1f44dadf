#include "engine/persistence/pathtestclasses.h"
#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlecontainer.h"
#include "engine/persistence/instancingcontext.h"
#include "engine/object/objectmodel.h"
#include "engine/persistence/propertypath.h"
#include "engine/persistence/propertypathnodesolver.h"
#include "engine/persistence/propertypathresults.h"
#include "kestle/memory/memhook.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Takes over a node: selects the owner's "plain" member whatever the node names.
class PlainSolver : public PropertyPathNodeSolver {
    KV_REFLECTED_CLASS(PlainSolver)
public:
    void Solve(const Request& request) override {
        PropertyPathEntry* parent = request.parent;
        PropertyPathEntry* entry = request.pool->Add();
        entry->owner = parent->candidate;
        entry->ownerClass = parent->candidateClass;
        entry->property = ClassDescriptor::FindProperty(parent->candidateClass, PathIds::Get("plain"));
        entry->index = PropertyPathEntry::kNoIndex;
        entry->parent = parent;
        parent->children.PushBack(entry);
    }
    Object* Clone(Object* destination) const override {
        return destination ? destination : Engine::CreateInstance<PlainSolver>(0, nullptr);
    }
};

} // namespace

constinit ClassDescriptor PlainSolver::s_classDescriptor =
    Engine::DescribeClass<PlainSolver>("PlainSolver", PropertyPathNodeSolver::kClassID);
void PlainSolver::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

int32_t ReadInt(const PropertyPathResult& result) {
    int32_t value = 0;
    result.value.GetValue(&value, result.index == PropertyPathEntry::kNoIndex ? -1 : result.index, true);
    return value;
}

class Resolution : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        RegisterTestClasses();
        PropertyPathNodeSolver::RegisterClass();
        PlainSolver::RegisterClass();
        PropertyPathNode::RegisterClass();
        PropertyPath::RegisterClass();
        RegisterPathTestClasses();
        ClassManager::Validate();
        PersistenceRecordStore::Create();

        root = static_cast<PathRoot*>(Engine::CreateInstance<PathRoot>(0, nullptr));
        root->plain = 7;
        root->pointer = Leaf(1, 0);
        root->items[1] = Leaf(10, 0x3);
        root->items[2] = static_cast<PathLeaf*>(Engine::CreateInstance<ReadOnlyLeaf>(0, nullptr));
        root->items[2]->value = 20;
        root->items[2]->mask = 0x4;
        root->items[3] = Leaf(30, 0x6);
        for (int32_t v : {5, 6, 7})
            root->list.PushBack(v);
        shared = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0x900, nullptr));
        shared->value = 99;
        root->shared = Reference(Handle(shared).GetContainer());
        root->sharedList[0] = root->shared;
    }
    void TearDown() override {
        Object::Delete(root);
        PersistenceRecordStore::Destroy();
        Engine::ObjectModel::ShutDown();
    }
    static PathLeaf* Leaf(int32_t value, uint32_t mask) {
        auto* leaf = static_cast<PathLeaf*>(Engine::CreateInstance<PathLeaf>(0, nullptr));
        leaf->value = value;
        leaf->mask = mask;
        return leaf;
    }

    PathRoot* root = nullptr;
    PathLeaf* shared = nullptr;
};

struct ResolveCase {
    const char* name;
    const char* text;
    std::function<void(PropertyPath&)> adjust;
    std::vector<int32_t> indices;
    std::vector<int32_t> values;  // read through the result's value reference; empty: not read
};

TEST_F(Resolution, Table) {
    using N = PropertyPathNode;
    const uint32_t value = PathIds::Get("value");
    const uint32_t mask = PathIds::Get("mask");
    const std::vector<ResolveCase> cases = {
        {"plain member", "plain", nullptr, {0xFFFF}, {7}},
        {"through a pointer", "pointer.value", nullptr, {0xFFFF}, {1}},
        {"first non-null element", "items.value", nullptr, {0xFFFF}, {10}},
        {"all matches", "items.value", [](PropertyPath& p) { p.GetNode(0).SetAllMatches(true); },
         {0xFFFF, 0xFFFF, 0xFFFF}, {10, 20, 30}},
        {"all matches ignores the index", "items[3].value", [](PropertyPath& p) { p.GetNode(0).SetAllMatches(true); },
         {0xFFFF, 0xFFFF, 0xFFFF}, {10, 20, 30}},
        {"index selects one element", "items[2].value", nullptr, {0xFFFF}, {20}},
        {"index past the end", "items[9].value", nullptr, {}, {}},
        {"index on a null element", "items[0].value", nullptr, {}, {}},
        {"element of a plain array", "list[1]", nullptr, {1}, {6}},
        {"plain array without index", "list", nullptr, {}, {}},
        {"plain array past the end", "list[3]", nullptr, {}, {}},
        {"whole array", "list", [](PropertyPath& p) { p.SetWholeArray(true); }, {-1}, {}},
        {"static array of a leaf", "pointer.numbers[2]", nullptr, {2}, {0}},
        {"null last pointer", "empty", nullptr, {0xFFFF}, {}},
        {"null pointer midway", "empty.value", nullptr, {}, {}},
        {"unknown property", "nothing", nullptr, {}, {}},
        {"plain value midway", "plain.value", nullptr, {}, {}},
        {"class condition", "items[Class(ReadOnlyLeaf)].value", nullptr, {0xFFFF}, {20}},
        {"unknown class never passes", "items[Class(Nothing)].value", nullptr, {}, {}},
        {"equal condition", "items.value",
         [&](PropertyPath& p) {
             p.GetNode(0).SetConditionPropertyID(int32_t(value));
             p.GetNode(0).SetCondition(N::NC_EQUAL);
             p.GetNode(0).SetConditionData(30);
         },
         {0xFFFF}, {30}},
        {"and / notand / andequal", "items.value",
         [&](PropertyPath& p) {
             p.GetNode(0).SetAllMatches(true);
             p.GetNode(0).SetConditionPropertyID(int32_t(mask));
             p.GetNode(0).SetCondition(N::NC_ANDEQUAL);
             p.GetNode(0).SetConditionData(0x2);
             p.GetNode(0).SetCondition2PropertyID(int32_t(mask));
             p.GetNode(0).SetCondition2(N::NC_NOTAND);
             p.GetNode(0).SetCondition2Data(0x1);
         },
         {0xFFFF}, {30}},
        {"match any: two failing", "items.value",
         [&](PropertyPath& p) {
             p.GetNode(0).SetMatchAllConditions(false);
             p.GetNode(0).SetConditionPropertyID(int32_t(value));
             p.GetNode(0).SetCondition(N::NC_EQUAL);
             p.GetNode(0).SetConditionData(1234);
             p.GetNode(0).SetCondition2PropertyID(int32_t(mask));
             p.GetNode(0).SetCondition2(N::NC_AND);
             p.GetNode(0).SetCondition2Data(0x100);
         },
         {}, {}},
        {"match any: second passes, evaluated as equality", "items.value",
         [&](PropertyPath& p) {
             p.GetNode(0).SetAllMatches(true);
             p.GetNode(0).SetMatchAllConditions(false);
             p.GetNode(0).SetConditionPropertyID(int32_t(mask));
             p.GetNode(0).SetCondition(N::NC_AND);
             p.GetNode(0).SetConditionData(0x100);
             p.GetNode(0).SetCondition2PropertyID(int32_t(value));
             p.GetNode(0).SetCondition2(N::NC_EQUAL);
             p.GetNode(0).SetCondition2Data(20);
         },
         {0xFFFF}, {20}},
        {"match any without conditions", "pointer.value",
         [](PropertyPath& p) { p.GetNode(0).SetMatchAllConditions(false); }, {0xFFFF}, {1}},
        {"wide value compared by its low 32 bits", "items.value",
         [](PropertyPath& p) {
             p.GetNode(0).SetConditionPropertyID(int32_t(PathIds::Get("wide")));
             p.GetNode(0).SetCondition(N::NC_DIFFERENT);
             p.GetNode(0).SetConditionData(0);
         },
         {}, {}},
        {"object id condition", "shared.value",
         [](PropertyPath& p) {
             p.GetNode(0).SetCondition(N::NC_OBJECTID);
             p.GetNode(0).SetConditionData(0x900);
         },
         {0xFFFF}, {99}},
        {"object id mismatch", "shared.value",
         [](PropertyPath& p) {
             p.GetNode(0).SetCondition(N::NC_OBJECTID);
             p.GetNode(0).SetConditionData(0x901);
         },
         {}, {}},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyPath path;
        ASSERT_TRUE(path.Parse(c.text));
        if (c.adjust)
            c.adjust(path);
        PropertyPathResults results;
        EXPECT_EQ(path.Resolve(root, &results, nullptr, 0, 0), !c.indices.empty());
        ASSERT_EQ(results.GetCount(), c.indices.size());
        for (uint32_t i = 0; i < results.GetCount(); ++i) {
            EXPECT_EQ(results[i].index, c.indices[i]);
            EXPECT_EQ(results[i].record.GetRecord(), nullptr);
            if (!c.values.empty()) {
                EXPECT_EQ(ReadInt(results[i]), c.values[i]);
            }
        }
    }
}

TEST_F(Resolution, SolverTakesOverTheStep) {
    PropertyPath path("nothing");
    path.GetNode(0).SetNodeSolver(static_cast<PlainSolver*>(Engine::CreateInstance<PlainSolver>(0, nullptr)));
    PropertyPathResults results;
    ASSERT_TRUE(path.Resolve(root, &results, nullptr, 0, 0));
    ASSERT_EQ(results.GetCount(), 1u);
    EXPECT_EQ(ReadInt(results[0]), 7);
}

TEST_F(Resolution, PersistenceModesRequestRecords) {
    PropertyPath path("items.value");
    path.GetNode(0).SetAllMatches(true);
    struct Mode {
        int32_t mode;
        std::vector<bool> recorded;  // per result (leaves 10, 20 read-only, 30)
    };
    for (const Mode& m : {Mode{0, {false, false, false}}, Mode{1, {false, true, false}}, Mode{2, {true, true, true}}}) {
        SCOPED_TRACE(m.mode);
        PropertyPathResults results;
        ASSERT_TRUE(path.Resolve(root, &results, nullptr, 0, m.mode));
        ASSERT_EQ(results.GetCount(), 3u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(results[i].record.GetRecord() != nullptr, m.recorded[i]) << i;
        EXPECT_TRUE(results.AllValid());
    }
    EXPECT_EQ(PersistenceRecordStore::Get()->GetRecordCount(), 0u);
}

TEST_F(Resolution, RecordsCountHoldersAndLoseTheirValueWithTheOwner) {
    PropertyPath path("pointer.value");
    PropertyPathResults first;
    ASSERT_TRUE(path.Resolve(root, &first, nullptr, 0, 2));
    PropertyPathResults second;
    ASSERT_TRUE(path.Resolve(root, &second, nullptr, 0, 2));
    ASSERT_TRUE(path.Resolve(root, &second, nullptr, 0, 2));
    EXPECT_EQ(first[0].record, second[0].record);
    EXPECT_EQ(first.StrongHolderCount(0), 3u);
    EXPECT_FALSE(first.IsSoleHolder(0));
    second.Clear();
    EXPECT_TRUE(first.IsSoleHolder(0));
    PropertyPathResults weak;
    ASSERT_TRUE(path.Resolve(root, &weak, nullptr, 1, 2));
    EXPECT_EQ(first.StrongHolderCount(0), 1u);
    EXPECT_FALSE(weak.IsSoleHolder(0));
    EXPECT_TRUE(first.IsSoleHolder(0));

    Object::Delete(root->pointer);
    root->pointer = nullptr;
    EXPECT_FALSE(first.AllValid());
    EXPECT_EQ(first.StrongHolderCount(0), 0u);
    first.Clear();
    weak.Clear();
    EXPECT_EQ(PersistenceRecordStore::Get()->GetRecordCount(), 0u);
}

TEST_F(Resolution, InstancingReplacesSharedReferencesOnce) {
    PropertyPath path("shared.value");
    path.SetInstanceReferences(true);
    InstancingContext context;
    PropertyPathResults results;
    ASSERT_TRUE(path.Resolve(root, &results, &context, 0, 0));
    ASSERT_EQ(results.GetCount(), 1u);
    ManagedObject* copy = root->shared.Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    EXPECT_NE(root->shared.GetContainer()->state.load() & HandleContainer::kInstanceCopy, 0u);
    EXPECT_EQ(static_cast<PathLeaf*>(copy)->value, 99);
    EXPECT_EQ(context.GetInstanceCount(), 1u);
    // The result writes into the copy, never into the shared object.
    const int32_t written = 5;
    results[0].value.SetValue(&written, -1, true);
    EXPECT_EQ(static_cast<PathLeaf*>(copy)->value, 5);
    EXPECT_EQ(shared->value, 99);

    // A second path through the same source reuses the copy; an instance is
    // followed as it is.
    PropertyPath second("sharedList[0].value");
    second.SetInstanceReferences(true);
    PropertyPathResults more;
    ASSERT_TRUE(second.Resolve(root, &more, &context, 0, 0));
    EXPECT_EQ(root->sharedList[0].Get(), copy);
    EXPECT_EQ(context.GetInstanceCount(), 1u);
    ASSERT_TRUE(path.Resolve(root, &more, &context, 0, 0));
    EXPECT_EQ(root->shared.Get(), copy);
    EXPECT_EQ(context.GetInstanceCount(), 1u);
}

TEST_F(Resolution, InstancingInReadOnlyDataGoesThroughARecord) {
    PropertyPath path("shared.value");
    path.SetInstanceReferences(true);
    InstancingContext context;
    PropertyPathResults results;
    ASSERT_TRUE(path.Resolve(root, &results, &context, 0, 2));
    // Mode 2 leaves the reference as it was and hands the instance to a record.
    EXPECT_EQ(root->shared.Get(), shared);
    EXPECT_EQ(context.GetInstanceCount(), 1u);
    EXPECT_EQ(results.GetCount(), 1u);
}

// Counts raw allocations of the memory interface while installed.
class AllocationCounter : public Kestle::MemoryInterface {
public:
    AllocationCounter() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~AllocationCounter() override { Remove(); }
    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override {
        ++allocations;
        return Below()->Allocate(kind, size, allocator, reserved, tag, type, line, file);
    }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* allocator, void* reserved,
                          const char* tag, const char* type, uint32_t line, const char* file) override {
        ++allocations;
        return Below()->AllocateAligned(kind, size, alignment, allocator, reserved, tag, type, line, file);
    }
    int allocations = 0;
};

TEST_F(Resolution, ThreeNodePathAllocatesNothing) {
    ASSERT_NE(Kestle::GetMemoryHook(), nullptr);
    PathRoot* inner = static_cast<PathRoot*>(Engine::CreateInstance<PathRoot>(0, nullptr));
    inner->pointer = Leaf(3, 0);
    inner->pointer->numbers[1] = 41;
    // root.items[1] stays a leaf; make a 3-node path root -> pointer -> numbers[1].
    Object::Delete(root->pointer);
    root->pointer = nullptr;
    PropertyPath three("items.numbers[1]");
    three.GetNode(0).SetAllMatches(true);
    root->items[1]->numbers[1] = 11;
    PropertyPathResults results;
    {
        AllocationCounter counter;
        ASSERT_TRUE(three.Resolve(root, &results, nullptr, 0, 0));
        EXPECT_EQ(counter.allocations, 0);
    }
    EXPECT_EQ(results.GetCount(), 3u);
    EXPECT_EQ(ReadInt(results[0]), 11);
    {
        // The counter sees the heap once the result list outgrows its 4 inline records.
        AllocationCounter counter;
        ASSERT_TRUE(three.Resolve(root, &results, nullptr, 0, 0));
        EXPECT_GT(counter.allocations, 0);
    }
    EXPECT_EQ(results.GetCount(), 6u);
    Object::Delete(inner);
}

} // namespace
