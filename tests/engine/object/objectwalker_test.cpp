#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectwalker.h"
#include "engine/object/propertydescriptor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace {

// A node with one member of each link kind the walker tells apart.
class WalkNode : public ManagedObject {
    KV_REFLECTED_CLASS(WalkNode)
public:
    WalkNode();
    float weight = 0.0f;
    WalkNode* owned = nullptr; // owning pointer
    WalkNode* link = nullptr;  // plain pointer
    SmallArray<WalkNode*> list;
    DynamicPropertiesSet properties;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr uint32_t L(size_t offset) { return PropertyDescriptor::MakeLocation(uint32_t(offset)); }
PropertyDescriptor g_nodeProperties[] = {
    {0, Crc32::HashStringConst("weight"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     L(offsetof(WalkNode, weight)), nullptr, nullptr, 0},
    {PropertyDescriptor::kOwnsPointer, Crc32::HashStringConst("owned"), WalkNode::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeObjectPtr), L(offsetof(WalkNode, owned)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("link"), WalkNode::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     L(offsetof(WalkNode, link)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("list"), WalkNode::kClassID,
     PropertyDescriptor::MakeTypeWord(kTypeSmallArray, kTypeObjectPtr), L(offsetof(WalkNode, list)), nullptr,
     nullptr, 0},
};
#pragma GCC diagnostic pop

constinit ClassDescriptor WalkNode::s_classDescriptor = Engine::DescribeClass<WalkNode>(
    "WalkNode", ManagedObject::kClassID, ClassDescriptor::kDynamicProperties, g_nodeProperties, 4);
void WalkNode::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

WalkNode::WalkNode() {
    properties.SetOwnerOffset(
        uint32_t(reinterpret_cast<const char*>(&properties) - reinterpret_cast<const char*>(this)));
}

std::string NameOf(uint32_t id) {
    for (const char* name : {"weight", "owned", "link", "list", "extra"})
        if (Crc32::HashStringConst(name) == id)
            return name;
    return "?";
}

// Records every callback as text; the names of the nodes come from their weights.
class RecordingWalker : public ObjectWalker {
public:
    using ObjectWalker::ObjectWalker;
    std::vector<std::string> events;
    bool skipArrays = false;
    bool OnValue(void*, void* value, const PropertyDescriptor* p, int32_t index) override {
        events.push_back("value " + Describe(value, p, index));
        return true;
    }
    void OnAlreadyVisited(void*, void* value, const PropertyDescriptor* p, int32_t index) override {
        events.push_back("again " + Describe(value, p, index));
    }
    bool BeginArray(void*, void*, const PropertyDescriptor* p) override {
        events.push_back("begin " + NameOf(p->propertyID));
        return !skipArrays;
    }
    void EndArray(void*, void*, const PropertyDescriptor* p) override { events.push_back("end " + NameOf(p->propertyID)); }

private:
    static std::string Describe(void* value, const PropertyDescriptor* p, int32_t index) {
        std::string s = NameOf(p->propertyID) + "[" + std::to_string(index) + "]";
        if (PropertyTypeTable::IsObjectKind(p->GetValueType()))
            s += value ? "=" + std::to_string(int(static_cast<WalkNode*>(value)->weight)) : "=null";
        return s;
    }
};

class ObjectWalkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartTestObjectModel();
        WalkNode probe;
        WalkNode::s_classDescriptor.dynamicPropertiesOffset = uint32_t(
            reinterpret_cast<const char*>(&probe.properties) - reinterpret_cast<const char*>(&probe));
        WalkNode::RegisterClass();
        ClassManager::Validate();
        for (int i = 0; i < 4; ++i)
            nodes[i].weight = float(i);
    }
    void TearDown() override { StopTestObjectModel(); }
    WalkNode nodes[4];
};

TEST_F(ObjectWalkerTest, FlagsChooseWhatIsReportedAndFollowed) {
    // 0 owns 1, links to 2 and lists {3, null}; 1 links back to 0.
    nodes[0].owned = &nodes[1];
    nodes[0].link = &nodes[2];
    nodes[0].list.PushBack(&nodes[3]);
    nodes[0].list.PushBack(nullptr);
    nodes[1].link = &nodes[0];
    RecordingWalker walker(true, true);
    walker.Walk(&nodes[0]);
    // Null pointers are offered like any other value.
    const std::vector<std::string> expected = {
        "value owned[-1]=1",                                                        // follow into node 1
        "value owned[-1]=null", "again link[-1]=0",     "begin list", "end list",   // node 1
        "value link[-1]=2",                                                         // follow into node 2
        "value owned[-1]=null", "value link[-1]=null",  "begin list", "end list",   // node 2
        "begin list",           "value list[0]=3",                                  // follow into node 3
        "value owned[-1]=null", "value link[-1]=null",  "begin list", "end list",   // node 3
        "value list[1]=null",   "end list"};
    EXPECT_EQ(walker.events, expected);

    // Only owned objects reported and followed: the plain link and the list are silent.
    RecordingWalker owned(true, true);
    owned.SetFlags(ObjectWalker::kReportOwned | ObjectWalker::kFollowOwned);
    owned.Walk(&nodes[0]);
    EXPECT_EQ(owned.events, (std::vector<std::string>{"value owned[-1]=1", "value owned[-1]=null", "again link[-1]=0",
                                                      "begin list", "end list", "begin list", "end list"}));

    // Links reported but not followed: node 2's members are never entered.
    RecordingWalker shallow(true, true);
    shallow.SetFlags(ObjectWalker::kReportOwned | ObjectWalker::kReportLinks | ObjectWalker::kFollowOwned);
    shallow.Walk(&nodes[0]);
    EXPECT_EQ(shallow.events,
              (std::vector<std::string>{"value owned[-1]=1", "value owned[-1]=null", "again link[-1]=0",
                                        "begin list", "end list", "value link[-1]=2", "begin list", "value list[0]=3", "value list[1]=null",
                                        "end list"}));
}

TEST_F(ObjectWalkerTest, PlainValuesDynamicPropertiesSkippedArraysAndRemembering) {
    ASSERT_NE(nodes[0].properties.AddProperty("extra", 0, PropertyDescriptor::MakeTypeWord(kTypeU32), 0), nullptr);
    RecordingWalker all(false, true);
    all.skipArrays = true;
    all.Walk(&nodes[0]);
    // Declared members first, the dynamic one after; the skipped array has no end.
    EXPECT_EQ(all.events, (std::vector<std::string>{"value weight[-1]", "value owned[-1]=null",
                                                    "value link[-1]=null", "begin list", "value extra[-1]"}));

    RecordingWalker values(true, true);
    values.Walk(&nodes[0]);
    for (const std::string& e : values.events)
        EXPECT_EQ(e.find("weight"), std::string::npos);

    // A walker that keeps its visits sees an object of an earlier walk as visited.
    nodes[1].link = &nodes[2];
    nodes[3].link = &nodes[2];
    RecordingWalker keeping(true, false);
    keeping.Walk(&nodes[1]);
    EXPECT_TRUE(keeping.HasVisited(&nodes[2]));
    keeping.events.clear();
    keeping.Walk(&nodes[3]);
    ASSERT_GE(keeping.events.size(), 2u);
    EXPECT_EQ(keeping.events[1], "again link[-1]=2");
    RecordingWalker forgetting(true, true);
    forgetting.Walk(&nodes[1]);
    EXPECT_FALSE(forgetting.HasVisited(&nodes[2]));
}

} // namespace

