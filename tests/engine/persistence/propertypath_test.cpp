#include "support/bytesource.h"
#include "engine/object/objecttestclasses.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "kestle/memory/memalloc.h"
#include "engine/object/objectmodel.h"
#include "engine/persistence/propertypath.h"
#include "engine/persistence/propertypathnodesolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A solver that only counts its copies and detaches.
class CountingSolver : public PropertyPathNodeSolver {
    KV_REFLECTED_CLASS(CountingSolver)
public:
    static int s_detached;
    void Solve(const Request&) override {}
    void Detach() override { ++s_detached; }
    Object* Clone(Object* destination) const override {
        auto* copy = destination ? static_cast<CountingSolver*>(destination)
                                 : static_cast<CountingSolver*>(Engine::CreateInstance<CountingSolver>(0, nullptr));
        copy->tag = tag;
        return copy;
    }
    int32_t tag = 0;
};
int CountingSolver::s_detached = 0;

} // namespace

constinit ClassDescriptor CountingSolver::s_classDescriptor =
    Engine::DescribeClass<CountingSolver>("CountingSolver", PropertyPathNodeSolver::kClassID);
void CountingSolver::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::ObjectModel::StartUp();
        RegisterTestClasses();
        PropertyPathNodeSolver::RegisterClass();
        CountingSolver::RegisterClass();
        PropertyPathNode::RegisterClass();
        PropertyPath::RegisterClass();
        ClassManager::Validate();
    }
    void TearDown() override { Engine::ObjectModel::ShutDown(); }
};

uint32_t Id(const char* name) { return Crc32::HashString(name); }

TEST_F(PathTest, StatedIdsAndDefaults) {
    EXPECT_EQ(PropertyPathNode::kClassID, 0x1A8750BAu);
    EXPECT_EQ(PropertyPath::kClassID, 0x3C00B2E0u);
    EXPECT_EQ(Id("PropertyPathNode::NodeCondition"), PropertyPathNode::kNodeConditionEnumID);
    const PropertyPathNode node;
    EXPECT_EQ(node.GetIndex(), 0xFFFF);
    EXPECT_FALSE(node.GetUseIndex());
    EXPECT_TRUE(node.GetMatchAllConditions());
    EXPECT_FALSE(node.GetAllMatches());
    EXPECT_EQ(node.GetCondition(), PropertyPathNode::NC_NOCONDITION);
    EXPECT_EQ(node.GetPackedWord(), 0x0100FFFFu);
    // Reflected bit-fields read the packed word.
    const ClassDescriptor* d = ClassManager::FindClass(PropertyPathNode::kClassID);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(ClassDescriptor::FindProperty(d, 0x2D6C2692u), nullptr);
    EXPECT_NE(ClassDescriptor::FindProperty(ClassManager::FindClass(PropertyPath::kClassID), 0xDA663376u), nullptr);
}

TEST_F(PathTest, UseIndexAccessorsAndConditionsStayInTheirBits) {
    PropertyPathNode node;
    bool on = true;
    PropertyPathNode::SetUseIndexValue(reinterpret_cast<Object*>(&node), &on);
    EXPECT_EQ(node.GetIndex(), 0);
    on = false;
    PropertyPathNode::SetUseIndexValue(reinterpret_cast<Object*>(&node), &on);
    EXPECT_EQ(node.GetIndex(), 0xFFFF);
    node.SetCondition(PropertyPathNode::NodeCondition(0x1F));
    node.SetCondition2(PropertyPathNode::NC_DIFFERENT);
    EXPECT_EQ(node.GetCondition(), PropertyPathNode::NodeCondition(0xF));
    EXPECT_EQ(node.GetCondition2(), PropertyPathNode::NC_DIFFERENT);
    EXPECT_EQ(node.GetIndex(), 0xFFFF);
    EXPECT_TRUE(node.GetMatchAllConditions());
}

struct ParseCase {
    const char* text;
    bool ok;
    std::vector<uint32_t> ids;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> classes;  // class condition operand per node, 0 for none
};

TEST_F(PathTest, ParseTable) {
    const uint32_t dog = Dog::kClassID;
    const ParseCase cases[] = {
        {"", true, {}, {}, {}},
        {"a.b", true, {Id("a"), Id("b")}, {0xFFFF, 0xFFFF}, {0, 0}},
        {"a[12].b", true, {Id("a"), Id("b")}, {12, 0xFFFF}, {0, 0}},
        {"last[3]", true, {Id("last")}, {3}, {0}},
        {"x[70000]", true, {Id("x")}, {uint16_t(70000)}, {0}},
        {"pets[Class(Dog)].age", true, {Id("pets"), Id("age")}, {0xFFFF, 0xFFFF}, {dog, 0}},
        {"pets[Class(Nothing)]", true, {Id("pets")}, {0xFFFF}, {Id("Nothing")}},
        {"Under_score9", true, {Id("Under_score9")}, {0xFFFF}, {0}},
        {".a", false, {}, {}, {}},
        {"a..b", false, {}, {}, {}},
        {"a.", true, {Id("a")}, {0xFFFF}, {0}},
        {"a-b", false, {}, {}, {}},
        {"a[]", false, {}, {}, {}},
        {"a[Class]", false, {}, {}, {}},
        {"a[Class()]", false, {}, {}, {}},
        {"a[Class(Dog]", false, {}, {}, {}},
        {"a[3", false, {}, {}, {}},
        {"a[x1]", false, {}, {}, {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        PropertyPath path;
        path.AddNode(1, PropertyPathNode::NC_NOCONDITION, 0, false);
        EXPECT_EQ(path.Parse(c.text), c.ok);
        ASSERT_EQ(path.GetNodeCount(), c.ids.size());
        for (uint32_t i = 0; i < path.GetNodeCount(); ++i) {
            const PropertyPathNode& node = path.GetNode(i);
            EXPECT_EQ(uint32_t(node.GetTargetPropertyID()), c.ids[i]);
            EXPECT_EQ(node.GetIndex(), c.indices[i]);
            EXPECT_TRUE(node.GetMatchAllConditions());
            if (c.classes[i] != 0) {
                EXPECT_EQ(node.GetCondition(), PropertyPathNode::NC_CLASSID);
                EXPECT_EQ(node.GetConditionData(), c.classes[i]);
                EXPECT_EQ(node.GetConditionClass(), ClassManager::FindClass(c.classes[i]));
            } else {
                EXPECT_EQ(node.GetCondition(), PropertyPathNode::NC_NOCONDITION);
            }
        }
    }
    // A name token holds at most 255 characters; the rest starts the next node.
    PropertyPath longName;
    EXPECT_TRUE(longName.Parse(std::string(300, 'a').c_str()));
    EXPECT_EQ(longName.GetNodeCount(), 2u);
}

TEST_F(PathTest, AddNodeResolvesClassOperandAndKeepsDefaults) {
    PropertyPath path;
    path.AddNode(5, PropertyPathNode::NC_CLASSID, Dog::kClassID, true);
    path.AddNode(6, PropertyPathNode::NodeCondition(0x12), 77, false);
    ASSERT_EQ(path.GetNodeCount(), 2u);
    EXPECT_EQ(path.GetNode(0).GetConditionClass(), Dog::GetStaticClassDescriptor());
    EXPECT_TRUE(path.GetNode(0).GetAllMatches());
    EXPECT_EQ(path.GetNode(1).GetCondition(), PropertyPathNode::NC_OBJECTID);
    EXPECT_EQ(path.GetNode(1).GetConditionData(), 77u);
    EXPECT_EQ(path.GetNode(1).GetCondition2(), PropertyPathNode::NC_NOCONDITION);
    EXPECT_TRUE(path.GetNode(1).GetMatchAllConditions());
    // Growth keeps nodes intact through many reallocations.
    for (int i = 0; i < 40; ++i)
        path.AddNode(100 + i, PropertyPathNode::NC_NOCONDITION, 0, false);
    EXPECT_EQ(path.GetNodeCount(), 42u);
    EXPECT_EQ(path.GetNode(41).GetTargetPropertyID(), 139);
}

TEST_F(PathTest, CloneCopiesSolversAndEqualityIgnoresSecondaryFields) {
    PropertyPath source("a[2].b");
    source.SetInstanceReferences(true);
    source.SetWholeArray(true);
    auto* solver = static_cast<CountingSolver*>(Engine::CreateInstance<CountingSolver>(0, nullptr));
    solver->tag = 9;
    source.GetNode(1).SetNodeSolver(solver);

    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    PropertyPath* copy = PropertyPath::Clone(&source, nullptr);
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsEqual(source));
    EXPECT_TRUE(copy->GetWholeArray());
    ASSERT_NE(copy->GetNode(1).GetNodeSolver(), nullptr);
    EXPECT_NE(copy->GetNode(1).GetNodeSolver(), solver);
    EXPECT_EQ(static_cast<CountingSolver*>(copy->GetNode(1).GetNodeSolver())->tag, 9);

    CountingSolver::s_detached = 0;
    copy->Detach();
    EXPECT_EQ(CountingSolver::s_detached, 1);

    // Not compared: WholeArray, second condition, MatchAllConditions, solver.
    copy->SetWholeArray(false);
    copy->GetNode(0).SetCondition2(PropertyPathNode::NC_EQUAL);
    copy->GetNode(0).SetMatchAllConditions(false);
    copy->GetNode(1).SetNodeSolver(nullptr);
    EXPECT_TRUE(copy->IsEqual(source));
    // Compared: index, AllMatches, InstanceReferences, count.
    copy->GetNode(0).SetAllMatches(true);
    EXPECT_FALSE(copy->IsEqual(source));
    copy->GetNode(0).SetAllMatches(false);
    copy->SetInstanceReferences(false);
    EXPECT_FALSE(copy->IsEqual(source));
    copy->SetInstanceReferences(true);
    copy->AddNode(1, PropertyPathNode::NC_NOCONDITION, 0, false);
    EXPECT_FALSE(copy->IsEqual(source));

    copy->~PropertyPath();
    System::Memory::FreeObjectStorageAuto(copy);
}

Bytes NodeBytes(uint32_t target, uint32_t condition, uint32_t data, uint16_t index, uint8_t matchAll, uint8_t all) {
    Bytes b;
    b.u32(0).u32(PropertyPathNode::kClassID);  // embedded object: id, class id
    b.u32(target).u32(0x55).u32(data).u32(0).u32(0);
    b.u8(3);  // null solver
    b.u8(uint8_t(index)).u8(uint8_t(index >> 8)).u32(condition | 0xF0u).u32(0).u8(matchAll).u8(all);
    return b;
}

TEST_F(PathTest, FastLoadGoldenBytesAndTruncation) {
    Bytes golden;
    golden.u32(2);
    golden.append(NodeBytes(0x11, PropertyPathNode::NC_CLASSID, Dog::kClassID, 0xFFFF, 1, 0));
    golden.append(NodeBytes(0x22, PropertyPathNode::NC_EQUAL, 5, 4, 0xFE, 0x03));
    golden.u8(1).u8(0);

    {
        ByteSource source(golden.data);
        BinaryStream stream;
        DataLoader::Context context;
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
        PropertyPath path;
        PropertyPath::LoadBinary(&path, &stream);
        ASSERT_FALSE(stream.Failed());
        EXPECT_EQ(stream.Remaining(), 0u);
        ASSERT_EQ(path.GetNodeCount(), 2u);
        EXPECT_EQ(path.GetNode(0).GetConditionClass(), Dog::GetStaticClassDescriptor());
        EXPECT_EQ(path.GetNode(0).GetConditionPropertyID(), 0x55);
        EXPECT_EQ(path.GetNode(1).GetPackedWord(), 4u | (6u << 16) | (1u << 25));
        EXPECT_TRUE(path.GetInstanceReferences());
        EXPECT_FALSE(path.GetWholeArray());
        PropertyPath expected;
        expected.AddNode(0x11, PropertyPathNode::NC_CLASSID, Dog::kClassID, false);
        expected.AddNode(0x22, PropertyPathNode::NC_EQUAL, 5, true);
        expected.GetNode(1).SetIndex(4);
        expected.SetInstanceReferences(true);
        expected.GetNode(0).SetConditionPropertyID(0x55);
        expected.GetNode(1).SetConditionPropertyID(0x55);
        EXPECT_TRUE(path.IsEqual(expected));
    }
    for (size_t n = 0; n < golden.data.size(); ++n) {
        SCOPED_TRACE(n);
        ByteSource source(std::vector<uint8_t>(golden.data.begin(), golden.data.begin() + long(n)));
        BinaryStream stream;
        DataLoader::Context context;
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
        PropertyPath path;
        PropertyPath::LoadBinary(&path, &stream);
        EXPECT_TRUE(stream.Failed());
    }
    // A count that no stream can hold is refused before any allocation.
    Bytes huge;
    huge.u32(0x80000000u);
    ByteSource source(huge.data);
    BinaryStream stream;
    stream.Attach(&source, source.Size());
    PropertyPath path;
    PropertyPath::LoadBinary(&path, &stream);
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(path.GetNodeCount(), 0u);
}

TEST_F(PathTest, FastLoadOwnedSolver) {
    // Solver inline (tag 0, id, class id, empty body); a by-id tag or a class that
    // is not a solver fails the stream and leaves no object behind.
    const struct {
        const char* name;
        uint8_t tag;
        uint32_t classID;
        bool ok;
    } cases[] = {{"inline solver", 0, CountingSolver::kClassID, true},
                 {"by id", 2, CountingSolver::kClassID, false},
                 {"not a solver", 0, Dog::kClassID, false},
                 {"abstract base", 0, PropertyPathNodeSolver::kClassID, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b;
        b.u32(7).u32(0).u32(0).u32(0).u32(0);
        b.u8(c.tag).u32(0).u32(c.classID);
        b.u8(0xFF).u8(0xFF).u32(0).u32(0).u8(1).u8(0);
        ByteSource source(b.data);
        BinaryStream stream;
        DataLoader::Context context;
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
        PropertyPathNode node;
        PropertyPathNode::LoadBinary(&node, &stream);
        EXPECT_EQ(!stream.Failed(), c.ok);
        EXPECT_EQ(node.GetNodeSolver() != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(node.GetTargetPropertyID(), 7);
            EXPECT_EQ(node.GetIndex(), 0xFFFF);
        }
    }
}

} // namespace
