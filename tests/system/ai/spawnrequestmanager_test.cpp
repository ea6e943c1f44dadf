#include "aitestworld.h"

#include "ai/aicomponent.h"
#include "engine/object/classfactory.h"
#include "engine/world/entity.h"
#include "engine/world/spawnrequest.h"
#include "engine/world/spawnsource.h"
#include "engine/world/world.h"
#include "kestle/memory/memallochelper.h"
#include "system/ai/spawnrequestmanager.h"

#include <memory>

namespace {

// Provides its entity for selectors whose first value is `wanted`, and knows the
// alias values of that entity.
class FakeSource : public SpawnSource {
public:
    int32_t wanted = -100;
    Entity* entity = nullptr;
    AliasValues values;

    bool FindEntity(const EntityAliasSelector& selector, Handle* out) override {
        if (!entity || selector.firstValue != wanted)
            return false;
        *out = Handle(entity);
        return true;
    }
    bool GetAliasValues(const Handle& handle, AliasValues* out) override {
        if (!entity || handle.Get() != entity)
            return false;
        *out = values;
        return true;
    }
};

// Counts its destruction (a cancelled request is freed).
class CountedRequest : public SpawnRequest {
public:
    CountedRequest(World* world, int* destroyed) : SpawnRequest(world), m_destroyed(destroyed) {}
    ~CountedRequest() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

class SpawnRequestManagerTest : public AiTestWorld {
protected:
    struct Actor {
        Entity* entity;
        std::unique_ptr<AIComponent> component;
        std::unique_ptr<RecordingStatechart> ai;
    };

    void SetUp() override {
        AiTestWorld::SetUp();
        world = std::make_unique<World>();
        world->GetSpawningRegistry()->AddSource(&source);
    }
    void TearDown() override {
        for (SpawnRequest* request : requests)
            System::Memory::DeleteObject(request);
        for (Actor& actor : actors)
            Object::Delete(actor.entity);
        actors.clear();
        world.reset();
        AiTestWorld::TearDown();
    }

    Entity* MakeActor(const char* name) {
        Actor actor;
        actor.entity = static_cast<Entity*>(Engine::CreateInstance<Entity>(nextID++, nullptr));
        actor.component = std::make_unique<AIComponent>();
        actor.ai = std::make_unique<RecordingStatechart>(name, &log);
        actor.component->SetAI(actor.ai.get());
        actor.entity->AddComponent(actor.component.get());
        actor.entity->SetWorld(world.get());
        actors.push_back(std::move(actor));
        return actors.back().entity;
    }
    // A request owned by the test (freed at the end unless cancelled).
    SpawnRequest* MakeRequest(SpawnRequester* requester, int32_t firstValue, bool owned = true) {
        SpawnRequest* request = System::Memory::NewObject<CountedRequest>(nullptr, world.get(), &destroyed);
        request->SetRequester(requester);
        request->GetOwnSelector()->firstValue = firstValue;
        if (owned)
            requests.push_back(request);
        return request;
    }
    SpawnRequestManager* Manager() { return world->GetSpawningRegistry()->GetRequestManager(); }

    std::vector<std::string> log;
    std::unique_ptr<World> world;
    FakeSource source;
    std::vector<Actor> actors;
    std::vector<SpawnRequest*> requests;
    int destroyed = 0;
    ObjectID nextID = 1001;  // stored ids: found again by id
};

TEST_F(SpawnRequestManagerTest, SubmitWithAMatchingEntityGrantsAtOnce) {
    RecordingRequester requester("r", &log);
    source.entity = MakeActor("npc");
    source.wanted = 7;
    SpawnRequest* request = MakeRequest(&requester, 7);

    ASSERT_TRUE(request->Submit());
    EXPECT_EQ(log, (std::vector<std::string>{"r:granted", "npc:ai-granted", "r:updated"}));
    EXPECT_EQ(actors[0].ai->arguments.back(), &requester);
    EXPECT_EQ(request->GetState(), SpawnRequest::kGranted);
    EXPECT_EQ(request->GetOutcome(), SpawnRequest::kOutcomeSucceeded);
    EXPECT_EQ(request->GetEntity(), source.entity);
    EXPECT_EQ(Manager()->GetPending().GetSize(), 0u);
    ASSERT_EQ(Manager()->GetActive().GetSize(), 1u);
    EXPECT_TRUE(requester.GetRequests().Contains(request));
}

TEST_F(SpawnRequestManagerTest, SubmitWithoutMatchStaysPendingSilently) {
    RecordingRequester requester("r", &log);
    SpawnRequest* request = MakeRequest(&requester, 7);
    ASSERT_TRUE(request->Submit());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(request->GetState(), SpawnRequest::kPending);
    EXPECT_EQ(Manager()->GetPending().GetSize(), 1u);
    EXPECT_EQ(request->GetEntity(), nullptr);
}

TEST_F(SpawnRequestManagerTest, InvalidRequestsAreNotSubmitted) {
    SpawnRequest* orphan = MakeRequest(nullptr, 7);
    EXPECT_FALSE(orphan->Submit());
    EXPECT_EQ(orphan->GetState(), SpawnRequest::kNew);
    RecordingRequester requester("r", &log);
    SpawnRequest worldless(nullptr);
    worldless.SetRequester(&requester);
    EXPECT_FALSE(worldless.Submit());
    EXPECT_EQ(requester.GetRequests().GetSize(), 0u);
    EXPECT_EQ(Manager()->GetPending().GetSize(), 0u);
}

TEST_F(SpawnRequestManagerTest, ArrivingEntityGrantsEveryMatchingPendingRequestInOrder) {
    RecordingRequester a("a", &log), b("b", &log), c("c", &log), other("x", &log);
    SpawnRequest* first = MakeRequest(&a, 3);
    SpawnRequest* unrelated = MakeRequest(&other, 4);
    SpawnRequest* second = MakeRequest(&b, 3);
    SpawnRequest* third = MakeRequest(&c, 3);
    for (SpawnRequest* request : {first, unrelated, second, third})
        ASSERT_TRUE(request->Submit());
    ASSERT_TRUE(log.empty());

    Entity* npc = MakeActor("npc");
    source.entity = npc;
    source.values.objectID = 0;  // no id: matches selectors that name no entity
    source.values.firstValue = 3;
    world->GetSpawningRegistry()->OnEntitySpawned(npc, &source);

    EXPECT_EQ(log, (std::vector<std::string>{"a:granted", "npc:ai-granted", "a:updated", "b:granted",
                                             "npc:ai-granted", "b:updated", "c:granted", "npc:ai-granted",
                                             "c:updated"}));
    EXPECT_EQ(Manager()->GetPending().GetSize(), 1u);
    EXPECT_EQ(Manager()->GetPending()[0], unrelated);
    EXPECT_EQ(Manager()->GetActive().GetSize(), 3u);
    for (SpawnRequest* request : {first, second, third})
        EXPECT_EQ(request->GetEntity(), npc);
}

TEST_F(SpawnRequestManagerTest, EntityWithoutAliasValuesGrantsNothing) {
    RecordingRequester a("a", &log);
    ASSERT_TRUE(MakeRequest(&a, 3)->Submit());
    Entity* npc = MakeActor("npc");
    world->GetSpawningRegistry()->OnEntitySpawned(npc, &source);  // the source does not know it
    world->GetSpawningRegistry()->OnEntityHandedOver(nullptr, &source);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Manager()->GetPending().GetSize(), 1u);
}

TEST_F(SpawnRequestManagerTest, CompleteAndReleaseNotifyInTheirOrder) {
    RecordingRequester r("r", &log);
    source.entity = MakeActor("npc");
    source.wanted = 1;
    SpawnRequest* completed = MakeRequest(&r, 1);
    SpawnRequest* released = MakeRequest(&r, 1);
    ASSERT_TRUE(completed->Submit());
    ASSERT_TRUE(released->Submit());
    log.clear();

    ASSERT_TRUE(completed->Complete());
    EXPECT_EQ(log, (std::vector<std::string>{"npc:ai-ended", "r:completed", "r:updated"}));
    EXPECT_EQ(completed->GetState(), SpawnRequest::kCompleted);
    EXPECT_EQ(completed->GetOutcome(), SpawnRequest::kOutcomeSucceeded);
    log.clear();

    EXPECT_TRUE(Manager()->Release(released));
    EXPECT_EQ(log, (std::vector<std::string>{"npc:ai-ended", "r:releasing", "r:released"}));
    EXPECT_EQ(released->GetState(), SpawnRequest::kReleased);
    EXPECT_EQ(released->GetOutcome(), SpawnRequest::kOutcomeReleased);
    EXPECT_EQ(Manager()->GetActive().GetSize(), 0u);
    EXPECT_EQ(r.GetRequests().GetSize(), 0u);
    EXPECT_EQ(destroyed, 0);  // neither is freed
}

TEST_F(SpawnRequestManagerTest, CancelNotifiesThenFreesThePendingRequest) {
    RecordingRequester r("r", &log);
    SpawnRequest* request = MakeRequest(&r, 9, false);
    ASSERT_TRUE(request->Submit());
    ASSERT_TRUE(request->Cancel());
    EXPECT_EQ(log, (std::vector<std::string>{"r:updated"}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Manager()->GetPending().GetSize(), 0u);
    EXPECT_EQ(r.GetRequests().GetSize(), 0u);
}

// Completes another request from its release notification.
class MeddlingRequester : public RecordingRequester {
public:
    using RecordingRequester::RecordingRequester;
    SpawnRequest* victim = nullptr;
    void OnReleasing(SpawnRequest* request) override {
        RecordingRequester::OnReleasing(request);
        if (victim && victim != request) {
            SpawnRequest* target = victim;
            victim = nullptr;
            target->Complete();
        }
    }
};

TEST_F(SpawnRequestManagerTest, ReleaseAllForReleasesEachRequestOfTheEntityOnce) {
    RecordingRequester a("a", &log), b("b", &log), other("x", &log);
    Entity* npc = MakeActor("npc");
    Entity* guard = MakeActor("guard");
    source.wanted = 1;
    source.entity = npc;
    SpawnRequest* first = MakeRequest(&a, 1);
    ASSERT_TRUE(first->Submit());
    source.entity = guard;
    SpawnRequest* kept = MakeRequest(&other, 1);
    ASSERT_TRUE(kept->Submit());
    source.entity = npc;
    SpawnRequest* second = MakeRequest(&b, 1);
    ASSERT_TRUE(second->Submit());
    log.clear();

    world->GetSpawningRegistry()->OnEntityRemoved(npc);
    EXPECT_EQ(log, (std::vector<std::string>{"npc:ai-ended", "a:releasing", "a:released", "npc:ai-ended",
                                             "b:releasing", "b:released"}));
    ASSERT_EQ(Manager()->GetActive().GetSize(), 1u);
    EXPECT_EQ(Manager()->GetActive()[0], kept);
    SmallArray<SpawnRequest*> forGuard;
    Manager()->CollectActiveFor(guard, &forGuard);
    ASSERT_EQ(forGuard.GetSize(), 1u);
    EXPECT_EQ(forGuard[0], kept);
}

TEST_F(SpawnRequestManagerTest, ReleaseAllForSkipsARequestEndedByAnotherNotification) {
    MeddlingRequester a("a", &log);
    RecordingRequester b("b", &log);
    Entity* npc = MakeActor("npc");
    source.wanted = 1;
    source.entity = npc;
    SpawnRequest* first = MakeRequest(&a, 1);
    SpawnRequest* second = MakeRequest(&b, 1);
    ASSERT_TRUE(first->Submit());
    ASSERT_TRUE(second->Submit());
    a.victim = second;
    log.clear();

    Manager()->ReleaseAllFor(npc);
    EXPECT_EQ(log, (std::vector<std::string>{"npc:ai-ended", "a:releasing", "npc:ai-ended", "b:completed",
                                             "b:updated", "a:released"}));
    EXPECT_EQ(second->GetState(), SpawnRequest::kCompleted);
    EXPECT_EQ(Manager()->GetActive().GetSize(), 0u);
}

TEST_F(SpawnRequestManagerTest, SelectorsMatchOnEntityKeyAndSecondValue) {
    Entity* npc = MakeActor("npc");
    Entity* guard = MakeActor("guard");
    EntityAliasSelector base;
    base.entity = Handle(npc);
    base.firstValue = 2;
    base.secondValue = 5;
    struct Case {
        const char* name;
        Entity* entity;
        int32_t first;
        int32_t second;
        int32_t extra;
        bool matches;
    };
    const Case cases[] = {
        {"same", npc, 2, 5, 0, true},
        {"extra value ignored", npc, 2, 5, 9, true},
        {"other entity", guard, 2, 5, 0, false},
        {"other key", npc, 3, 5, 0, false},
        {"other second value", npc, 2, 6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityAliasSelector selector;
        selector.SetEntityById(Handle(c.entity).GetObjectID());
        selector.firstValue = c.first;
        selector.secondValue = c.second;
        selector.extraValue = c.extra;
        EXPECT_EQ(selector.Matches(base), c.matches);
        EXPECT_EQ(selector.entity.Get(), c.entity);
    }
}

} // namespace
