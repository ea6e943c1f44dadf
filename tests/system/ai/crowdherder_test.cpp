#include "aitestworld.h"

#include "ai/crowdherder.h"
#include "engine/world/specspawning.h"
#include "engine/world/world.h"
#include "system/ai/crowdspawnrequest.h"

namespace {

using CrowdHerderTest = AiTestWorld;

TEST_F(CrowdHerderTest, RequestsAreLinkedAndStartDoneForAcquiredActors) {
    World world;
    std::vector<std::string> log;
    RecordingRequester requester("r", &log);
    SpawningSpecification plain, acquiring, waiting, actor, other;
    plain.SetSpawnSettingsKey(1);
    TestAcquisitionParams acquired, notYet;
    acquired.SetAcquiredActor(&actor);
    acquired.SetAcquired(true);
    acquiring.SetResolvedParams(&acquired);
    notYet.SetAcquiredActor(&other);
    waiting.SetResolvedParams(&notYet);
    {
        CrowdHerder herder(&world);
        EXPECT_EQ(herder.CreateRequest(nullptr, &requester), nullptr);

        CrowdSpawnRequest* a = herder.CreateRequest(&plain, &requester);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(plain.GetOwnerRequest(), a);
        EXPECT_EQ(a->GetTarget(), &plain);
        EXPECT_EQ(a->GetProgress(), 0);
        EXPECT_TRUE(a->IsValid());

        CrowdSpawnRequest* b = herder.CreateRequest(&acquiring, &requester);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetProgress(), CrowdSpawnRequest::kProgressDone);
        EXPECT_EQ(b->GetTarget(), &actor);
        EXPECT_EQ(actor.GetOwnerRequest(), b);

        CrowdSpawnRequest* c = herder.CreateRequest(&waiting, &requester);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetProgress(), 0);
        EXPECT_EQ(other.GetOwnerRequest(), nullptr);

        herder.DestroyRequest(a);
        EXPECT_EQ(plain.GetOwnerRequest(), nullptr);
        EXPECT_EQ(herder.GetRequests().GetSize(), 2u);
    }
    // The herder's end detaches what it still held.
    EXPECT_EQ(acquiring.GetOwnerRequest(), nullptr);
    EXPECT_EQ(actor.GetOwnerRequest(), nullptr);
    EXPECT_EQ(waiting.GetOwnerRequest(), nullptr);
}

class QueueingStatechart : public RecordingStatechart {
public:
    using RecordingStatechart::RecordingStatechart;
    bool sent = false;

protected:
    bool HandleEvent(uint16_t id, void* argument) override {
        RecordingStatechart::HandleEvent(id, argument);
        if (!sent) {
            sent = true;
            // Queued: runs after this dispatch. The query is answered at once.
            EXPECT_FALSE(SendEvent(StatechartEvents::g_groupUpdate2, nullptr));
            EXPECT_EQ(GetQueuedCount(), 1u);
            Object* slot = nullptr;
            SendEvent_7258e8a5(&slot);
        }
        return true;
    }
};

TEST_F(CrowdHerderTest, StatechartQueuesEventsSentWhileDispatchingButAnswersQueriesAtOnce) {
    std::vector<std::string> log;
    QueueingStatechart chart("s", &log);
    EXPECT_TRUE(chart.SendEvent(StatechartEvents::g_groupUpdate1, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"s:update1", "s:query", "s:update2"}));
    EXPECT_FALSE(chart.IsDispatching());
    EXPECT_EQ(chart.GetQueuedCount(), 0u);
    EXPECT_FALSE(chart.SendEvent(0, nullptr));
    EXPECT_EQ(log.size(), 3u);
}

} // namespace
