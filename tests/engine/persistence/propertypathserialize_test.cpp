// Property paths through the tagged serializer and the binary back-end: a path
// held by an object is written and read back equal, with its class conditions,
// indices, flags and owned solvers; a cut stream fails and leaves the path alone.

#include "engine/serialization/serializertesting.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/serialization/objectserializer.h"
#include "engine/persistence/propertypath.h"
#include "engine/persistence/propertypathnodesolver.h"
#include "system/math/crc32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using namespace SerializerTesting;

// A solver with one saved member, exchanged inline as the node's owned pointer.
class SerialTaggedSolver : public PropertyPathNodeSolver {
    KV_REFLECTED_CLASS(SerialTaggedSolver)
public:
    void Solve(const Request&) override {}
    void Serialize(ObjectSerializer* s) override;
    int32_t tag = 0;
};

// A managed object that holds a path as an embedded member.
class SerialPathHolder : public ManagedObject {
    KV_REFLECTED_CLASS(SerialPathHolder)
public:
    void Serialize(ObjectSerializer* s) override;
    PropertyPath path;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
namespace {

PropertyDescriptor g_solverProperties[] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("tag"), 0, PropertyDescriptor::MakeTypeWord(kTypeS32),
     PropertyDescriptor::MakeLocation(offsetof(SerialTaggedSolver, tag)), nullptr, nullptr, 0}};

PropertyDescriptor g_holderProperties[] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("path"), PropertyPath::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObject), PropertyDescriptor::MakeLocation(offsetof(SerialPathHolder, path)),
     nullptr, nullptr, 0}};

} // namespace
#pragma GCC diagnostic pop

constinit ClassDescriptor SerialTaggedSolver::s_classDescriptor = Engine::DescribeClass<SerialTaggedSolver>(
    "SerialTaggedSolver", PropertyPathNodeSolver::kClassID, 0, g_solverProperties, 1);
void SerialTaggedSolver::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor SerialPathHolder::s_classDescriptor = Engine::DescribeClass<SerialPathHolder>(
    "SerialPathHolder", ManagedObject::kClassID, 0, g_holderProperties, 1);
void SerialPathHolder::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void SerialTaggedSolver::Serialize(ObjectSerializer* s) { ExchangeMembers(this, s); }

void SerialPathHolder::Serialize(ObjectSerializer* s) { ExchangeMembers<BaseMembers::kIncluded>(this, s); }

namespace {

class PathSerialTest : public ::testing::Test {
protected:
    static constexpr ObjectModelParts kParts = {.genericObject = false, .dataLoader = false};

    void SetUp() override {
        StartObjectModel({&PropertyPathNodeSolver::RegisterClass, &SerialTaggedSolver::RegisterClass,
                          &PropertyPathNode::RegisterClass, &PropertyPath::RegisterClass,
                          &SerialPathHolder::RegisterClass},
                         kParts);
    }
    void TearDown() override { StopObjectModel(kParts); }

    static SerialPathHolder* Make(ObjectID id) { return MakeObject<SerialPathHolder>(id); }

    // The written object leaves the registry, so that reading fills the given slot.
    static std::vector<uint8_t> Write(ManagedObject* written) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObject(written, &bytes));
        ObjectManager::Get()->UnregisterObject(written);
        return bytes;
    }

    static bool Read(const std::vector<uint8_t>& bytes, size_t length, Object** slot) {
        StreamReader reader(bytes, {}, length);
        return reader.ReadObject(slot);
    }

    static SerialTaggedSolver* Solver(const PropertyPathNode& node) {
        return static_cast<SerialTaggedSolver*>(node.GetNodeSolver());
    }

    // Three nodes: a class condition with an index and a solver, a value
    // condition with all-matches and a second condition, and a plain one.
    static void Fill(PropertyPath& path) {
        path.AddNode(int32_t(Crc32::HashStringConst("items")), PropertyPathNode::NC_CLASSID,
                     SerialTaggedSolver::kClassID, false);
        path.GetNode(0).SetIndex(7);
        auto* solver = static_cast<SerialTaggedSolver*>(Engine::CreateInstance<SerialTaggedSolver>(0, nullptr));
        solver->tag = 41;
        path.GetNode(0).SetNodeSolver(solver);
        path.AddNode(int32_t(Crc32::HashStringConst("leaf")), PropertyPathNode::NC_EQUAL, 0xDEADBEEFu, true);
        PropertyPathNode& second = path.GetNode(1);
        second.SetConditionPropertyID(int32_t(Crc32::HashStringConst("mask")));
        second.SetCondition2(PropertyPathNode::NC_NOTAND);
        second.SetCondition2PropertyID(-5);
        second.SetCondition2Data(0x30u);
        second.SetMatchAllConditions(false);
        path.AddNode(-1, PropertyPathNode::NC_NOCONDITION, 0, false);
        path.SetInstanceReferences(true);
        path.SetWholeArray(true);
    }
};

TEST_F(PathSerialTest, WriteThenReadGivesAnEqualPathWithSolvers) {
    SerialPathHolder* source = Make(0x501);
    Fill(source->path);
    const std::vector<uint8_t> bytes = Write(source);
    // The written path keeps its resolved class and solver.
    EXPECT_EQ(source->path.GetNode(0).GetConditionClass(), &SerialTaggedSolver::s_classDescriptor);
    ASSERT_NE(Solver(source->path.GetNode(0)), nullptr);

    Object* slot = Make(0);
    SerialPathHolder* target = static_cast<SerialPathHolder*>(slot);
    ASSERT_TRUE(Read(bytes, bytes.size(), &slot));
    ASSERT_EQ(slot, target);
    const PropertyPath& got = target->path;
    ASSERT_EQ(got.GetNodeCount(), 3u);
    EXPECT_TRUE(got.IsEqual(source->path));
    EXPECT_TRUE(got.GetWholeArray());
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PropertyPathNode& a = source->path.GetNode(i);
        const PropertyPathNode& b = got.GetNode(i);
        // Fields that IsEqual does not compare travel too.
        EXPECT_EQ(b.GetPackedWord(), a.GetPackedWord());
        EXPECT_EQ(b.GetCondition2PropertyID(), a.GetCondition2PropertyID());
        EXPECT_EQ(b.GetCondition2Data(), a.GetCondition2Data());
        EXPECT_EQ(b.GetConditionClass(), a.GetConditionClass());
    }
    ASSERT_NE(Solver(got.GetNode(0)), nullptr);
    EXPECT_NE(Solver(got.GetNode(0)), Solver(source->path.GetNode(0)));
    EXPECT_EQ(Solver(got.GetNode(0))->tag, 41);
    EXPECT_EQ(got.GetNode(1).GetNodeSolver(), nullptr);
    EXPECT_EQ(got.GetNode(0).GetIndex(), 7u);
    EXPECT_EQ(got.GetNode(1).GetCondition2(), PropertyPathNode::NC_NOTAND);
    EXPECT_FALSE(got.GetNode(1).GetMatchAllConditions());
    EXPECT_TRUE(got.GetNode(1).GetAllMatches());

    // An empty path round-trips to an empty path over a filled one.
    SerialPathHolder* empty = Make(0);
    const std::vector<uint8_t> emptyBytes = Write(empty);
    ASSERT_TRUE(Read(emptyBytes, emptyBytes.size(), &slot));
    EXPECT_EQ(target->path.GetNodeCount(), 0u);
    EXPECT_TRUE(target->path.IsEqual(empty->path));
}

TEST_F(PathSerialTest, UnregisteredConditionClassReadsAsNull) {
    SerialPathHolder* source = Make(0x511);
    source->path.AddNode(1, PropertyPathNode::NC_CLASSID, 0x12345678u, false);
    EXPECT_EQ(source->path.GetNode(0).GetConditionClass(), nullptr);
    const std::vector<uint8_t> bytes = Write(source);
    Object* slot = Make(0);
    ASSERT_TRUE(Read(bytes, bytes.size(), &slot));
    const PropertyPathNode& node = static_cast<SerialPathHolder*>(slot)->path.GetNode(0);
    EXPECT_EQ(node.GetCondition(), PropertyPathNode::NC_CLASSID);
    EXPECT_EQ(node.GetConditionClass(), nullptr);
}

TEST_F(PathSerialTest, EveryTruncationFailsWithoutAHalfReadPath) {
    SerialPathHolder* source = Make(0x521);
    Fill(source->path);
    const std::vector<uint8_t> bytes = Write(source);
    SerialPathHolder* target = Make(0);
    target->path.AddNode(99, PropertyPathNode::NC_NOCONDITION, 0, false);
    const PropertyPath before(target->path);
    uint32_t wholeBeforeCut = 0;
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        Object* slot = target;
        EXPECT_FALSE(Read(bytes, length, &slot));
        // A registered object would be reused and its stored copy skipped.
        ObjectManager::Get()->UnregisterObject(target);
        // Never a part of the path: the old one, or the whole new one when only
        // the bytes behind it were cut.
        if (target->path.IsEqual(before)) {
            EXPECT_EQ(target->path.GetNode(0).GetNodeSolver(), nullptr);
        } else {
            EXPECT_TRUE(target->path.IsEqual(source->path));
            ++wholeBeforeCut;
        }
    }
    // Only cuts behind the path's own bytes may leave the new path.
    EXPECT_LT(wholeBeforeCut, 40u);
    Object* slot = target;
    ASSERT_TRUE(Read(bytes, bytes.size(), &slot));
    EXPECT_TRUE(target->path.IsEqual(source->path));
}

} // namespace
