#include "aitestworld.h"

#include "ai/abstractaientitygroup.h"
#include "ai/aicomponent.h"
#include "ai/navigationcandidate.h"
#include "ai/navigationmanager.h"
#include "engine/object/classfactory.h"
#include "engine/world/world.h"
#include "system/ai/aientitypointer.h"
#include "system/ai/aiqueries.h"
#include "system/ai/navigationcapabilities.h"
#include "system/math/matrix44.h"
#include "system/math/vector4.h"

#include <algorithm>
#include <memory>

struct NavigationCandidate {
    int id;
};

namespace {

class NavigationTest : public AiTestWorld {
protected:
    void SetUp() override {
        AiTestWorld::SetUp();
        world = std::make_unique<World>();
        manager = std::make_unique<NavigationManager>();
        world->AddComponent(manager.get());
        entity = MakeEntity(1.0f, 2.0f, 3.0f);
        entity->SetWorld(world.get());
        capabilities.SetEntity(entity);
    }
    void TearDown() override {
        manager.reset();
        for (Entity* e : entities)
            Object::Delete(e);
        world.reset();
        AiTestWorld::TearDown();
    }
    Entity* MakeEntity(float x, float y, float z) {
        Entity* e = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
        zefMatrix44 matrix = *zefMatrix44::Identity();
        matrix.SetTranslation(zefVector4::Set(x, y, z, 1.0f));
        e->SetWorldMatrix(matrix);
        entities.push_back(e);
        return e;
    }

    std::unique_ptr<World> world;
    std::unique_ptr<NavigationManager> manager;
    std::vector<Entity*> entities;
    Entity* entity = nullptr;
    NavigationCapabilities capabilities;
};

TEST_F(NavigationTest, Defaults) {
    NavigationCapabilities fresh;
    EXPECT_EQ(fresh.GetEntity(), nullptr);
    EXPECT_FLOAT_EQ(fresh.GetFirstLimit(), 4.3f);
    EXPECT_FLOAT_EQ(fresh.GetSecondLimit(), 6.1f);
    EXPECT_FLOAT_EQ(fresh.GetCandidateScale(), 1.0f);
    EXPECT_EQ(fresh.GetCapabilityBits(), NavigationCapabilities::kClimbHeightTest);
    EXPECT_EQ(fresh.GetMovementFlags(), 0);
    EXPECT_EQ(fresh.GetAllowedFlags(), 0);
}

TEST_F(NavigationTest, ClimbHeightTable) {
    const zefVector4 shortOffset = zefVector4::Set(0.1f, 0.1f, 0.0f, 0.0f);
    const zefVector4 longOffset = zefVector4::Set(0.2f, 0.0f, 0.0f, 0.0f);
    struct Case {
        float height;
        const zefVector4* offset;
        bool enabled;
        bool expected;
    };
    const Case cases[] = {
        {1.4f, &shortOffset, true, true},   {1.39f, &shortOffset, true, false},
        {2.49f, &shortOffset, true, true},  {2.5f, &shortOffset, true, false},
        {1.4f, &longOffset, true, false},   {3.3f, &shortOffset, true, false},
        {3.31f, &longOffset, true, true},   {10.0f, &longOffset, true, true},
        {0.5f, &shortOffset, true, false},  {1.4f, &shortOffset, false, false},
        {3.31f, &shortOffset, false, false}, {10.0f, &longOffset, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " enabled " << c.enabled);
        NavigationCapabilities record;
        record.SetCapabilityBits(c.enabled ? 0xFD : 0xFE);
        EXPECT_EQ(record.IsClimbHeight(c.height, *c.offset), c.expected);
    }
}

TEST_F(NavigationTest, MovementFlagRegistrationSequence) {
    capabilities.SetAllowedFlags(0xFFFF);
    const Handle handle(entity);
    struct Step {
        uint16_t flags;
        bool tracked;
        uint16_t stored;
    };
    const Step steps[] = {
        {0x13, true, 0x13}, {0x01, true, 0x01}, {0x10, true, 0x10}, {0x04, false, 0x04}, {0x00, false, 0x00},
        {0x02, true, 0x02}, {0x00, false, 0x00},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "flags " << s.flags);
        capabilities.SetMovementFlags(s.flags);
        EXPECT_EQ(manager->IsTracked(handle), s.tracked);
        EXPECT_EQ(manager->GetTrackedCount(), s.tracked ? 1u : 0u);
        EXPECT_EQ(capabilities.GetMovementFlags(), s.stored);
        EXPECT_EQ(capabilities.HasMovementFlags(0x13), (s.stored & 0x13) != 0);
    }
}

TEST_F(NavigationTest, MaskedFlagsStillRegisterAndAreNeverUnregistered) {
    capabilities.SetAllowedFlags(0x04);
    capabilities.SetMovementFlags(0x01);
    EXPECT_TRUE(manager->IsTracked(Handle(entity)));
    EXPECT_EQ(capabilities.GetMovementFlags(), 0);
    // The stored flags hold no tracked bit, so clearing them does not unregister.
    capabilities.SetMovementFlags(0);
    EXPECT_TRUE(manager->IsTracked(Handle(entity)));
}

TEST_F(NavigationTest, NoWorldOrNoManagerMeansNoRegistration) {
    capabilities.SetAllowedFlags(0xFFFF);
    entity->SetWorld(nullptr);
    capabilities.SetMovementFlags(0x13);
    EXPECT_EQ(manager->GetTrackedCount(), 0u);
    EXPECT_EQ(capabilities.GetMovementFlags(), 0x13);

    World bare;
    entity->SetWorld(&bare);
    capabilities.SetMovementFlags(0);
    capabilities.SetMovementFlags(0x13);
    EXPECT_EQ(manager->GetTrackedCount(), 0u);
    NavigationCapabilities orphan;
    orphan.SetMovementFlags(0x13);
}

class ScriptedProvider : public AICandidateProvider {
public:
    const NavigationCandidate* answers[2] = {nullptr, nullptr};
    std::vector<std::pair<float, int32_t>> asked;
    void GetCandidate(const NavigationCandidate** out, float scale, int32_t variant) override {
        asked.emplace_back(scale, variant);
        *out = answers[variant];
    }
};

class ScriptedContext : public CandidateTestContext {
public:
    std::vector<int> passing;
    std::vector<int> tested;
    float limits[2] = {0, 0};
    bool TestCandidate(const zefVector4&, const NavigationCandidate* candidate, float first, float second) override {
        tested.push_back(candidate->id);
        limits[0] = first;
        limits[1] = second;
        return std::find(passing.begin(), passing.end(), candidate->id) != passing.end();
    }
};

TEST_F(NavigationTest, TryCandidatesTable) {
    const NavigationCandidate a{1}, b{2};
    struct Case {
        const char* name;
        const NavigationCandidate* first;
        const NavigationCandidate* second;
        std::vector<int> passing;
        bool expected;
        std::vector<int> tested;
        size_t asked;
    };
    const Case cases[] = {
        {"first passes", &a, &b, {1}, true, {1}, 1},
        {"first fails, second passes", &a, &b, {2}, true, {1, 2}, 2},
        {"both fail", &a, &b, {}, false, {1, 2}, 2},
        {"no first, second passes", nullptr, &b, {2}, true, {2}, 2},
        {"none", nullptr, nullptr, {}, false, {}, 2},
    };
    AIComponent component;
    entity->AddComponent(&component);
    capabilities.SetCandidateScale(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProvider provider;
        provider.answers[0] = c.first;
        provider.answers[1] = c.second;
        component.SetCandidateProvider(&provider);
        ScriptedContext context;
        context.passing = c.passing;
        EXPECT_EQ(capabilities.TryCandidates(zefVector4::Zero(), &context), c.expected);
        EXPECT_EQ(context.tested, c.tested);
        ASSERT_EQ(provider.asked.size(), c.asked);
        for (size_t i = 0; i < provider.asked.size(); ++i) {
            EXPECT_FLOAT_EQ(provider.asked[i].first, 0.5f);
            EXPECT_EQ(provider.asked[i].second, int32_t(i));
        }
        if (!c.tested.empty()) {
            EXPECT_FLOAT_EQ(context.limits[0], 4.3f);
            EXPECT_FLOAT_EQ(context.limits[1], 6.1f);
        }
    }
    component.SetCandidateProvider(nullptr);
    ScriptedContext context;
    EXPECT_FALSE(capabilities.TryCandidates(zefVector4::Zero(), &context));
}

TEST_F(NavigationTest, AIPointerTakesOnlyEntitiesWithAI) {
    std::vector<std::string> log;
    RecordingStatechart ai("ai", &log);
    Entity* plain = MakeEntity(0, 0, 0);
    Entity* noChart = MakeEntity(0, 0, 0);
    Entity* full = MakeEntity(0, 0, 0);
    AIComponent empty, withAI;
    withAI.SetAI(&ai);
    noChart->AddComponent(&empty);
    full->AddComponent(&withAI);

    AIEntityPointer pointer;
    pointer.AssignIfAI(full);
    EXPECT_EQ(pointer.Get(), full);
    pointer.AssignIfAI(plain);
    pointer.AssignIfAI(noChart);
    pointer.AssignIfAI(nullptr);
    EXPECT_EQ(pointer.Get(), full);
}

TEST_F(NavigationTest, EntityAIQueryAnswersWhatTheHandlerStores) {
    std::vector<std::string> log;
    RecordingStatechart ai("ai", &log);
    AIComponent component;
    component.SetAI(&ai);
    entity->AddComponent(&component);
    EXPECT_EQ(Ai::QueryEntityAIObject(Handle(entity)), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"ai:query"}));
    SpawnNPCParams answer;
    ai.queryAnswer = &answer;
    EXPECT_EQ(Ai::QueryEntityAIObject(Handle(entity)), &answer);
    EXPECT_EQ(Ai::QueryEntityAIObject(Handle()), nullptr);
    EXPECT_EQ(Ai::QueryEntityAIObject(Handle(MakeEntity(0, 0, 0))), nullptr);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(NavigationTest, GroupMemberQueries) {
    AbstractAIEntityGroup group;
    zefVector4 centroid = zefVector4::Set(9, 9, 9, 9);
    group.GetMembersCentroid(&centroid);
    EXPECT_EQ(centroid.x, 0.0f);
    EXPECT_EQ(centroid.w, 0.0f);
    EXPECT_EQ(group.GetFirstLiveMember(), nullptr);

    group.GetMembers().PushBack(Handle());
    EXPECT_EQ(group.GetFirstLiveMember(), nullptr);
    group.GetMembers().PushBack(Handle(entity));
    ASSERT_NE(group.GetFirstLiveMember(), nullptr);
    EXPECT_EQ(group.GetFirstLiveMember()->Get(), entity);
    group.GetMembersCentroid(&centroid);
    EXPECT_FLOAT_EQ(centroid.x, 1.0f);
    EXPECT_FLOAT_EQ(centroid.y, 2.0f);
    EXPECT_FLOAT_EQ(centroid.z, 3.0f);
    EXPECT_EQ(centroid.w, 0.0f);

    group.GetMembers().PushBack(Handle(MakeEntity(3.0f, -2.0f, 0.0f)));
    group.GetMembersCentroid(&centroid);
    EXPECT_FLOAT_EQ(centroid.x, 2.0f);
    EXPECT_FLOAT_EQ(centroid.y, 0.0f);
    EXPECT_FLOAT_EQ(centroid.z, 1.5f);
    EXPECT_EQ(centroid.w, 0.0f);
}

} // namespace
