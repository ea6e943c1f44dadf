#include "aitestworld.h"

#include "ai/abstractaientitygroup.h"
#include "engine/ai/aienginebase.h"
#include "system/ai/aientitygroupupdater.h"

#include <memory>

namespace {

class GroupUpdaterTest : public AiTestWorld {
protected:
    void SetUp() override {
        AiTestWorld::SetUp();
        AIEntityGroupUpdater::Install();
    }
    void TearDown() override {
        AIEntityGroupUpdater::Uninstall();
        AiTestWorld::TearDown();
    }
    std::vector<std::string> log;
};

TEST_F(GroupUpdaterTest, InstallsOnceAndRegistersWithTheAIEngine) {
    AIEntityGroupUpdater* first = AIEntityGroupUpdater::Get();
    ASSERT_NE(first, nullptr);
    AIEntityGroupUpdater::Install();
    EXPECT_EQ(AIEntityGroupUpdater::Get(), first);
    ASSERT_EQ(AIEngineBase::Get()->GetClients().GetSize(), 1u);
    EXPECT_EQ(AIEngineBase::Get()->GetClients()[0], first);

    AIEntityGroupUpdater::Uninstall();
    EXPECT_EQ(AIEntityGroupUpdater::Get(), nullptr);
    EXPECT_EQ(AIEngineBase::Get()->GetClients().GetSize(), 0u);
    AIEntityGroupUpdater::Uninstall();
    EXPECT_EQ(AIEntityGroupUpdater::Get(), nullptr);
}

TEST_F(GroupUpdaterTest, GroupsJoinOnceAndLeaveWhenDestroyed) {
    AIEntityGroupUpdater* updater = AIEntityGroupUpdater::Get();
    auto a = std::make_unique<AbstractAIEntityGroup>();
    AbstractAIEntityGroup b;
    EXPECT_EQ(updater->GetGroupCount(), 2u);
    updater->AddGroup(a.get());
    updater->AddGroup(nullptr);
    EXPECT_EQ(updater->GetGroupCount(), 2u);
    AbstractAIEntityGroup* never = reinterpret_cast<AbstractAIEntityGroup*>(&log);
    updater->RemoveGroup(never);
    updater->RemoveGroup(nullptr);
    EXPECT_EQ(updater->GetGroupCount(), 2u);
    a.reset();
    EXPECT_EQ(updater->GetGroupCount(), 1u);
}

TEST_F(GroupUpdaterTest, StepsSendTheGroupEventsWithTheUpdateRecords) {
    RecordingStatechart first("a", &log), third("c", &log);
    AbstractAIEntityGroup a, silent, c;
    a.SetStatechart(&first);
    c.SetStatechart(&third);

    AIEngineBase* engine = AIEngineBase::Get();
    engine->RunUpdateStep(1);
    engine->RunUpdateStep(2);
    engine->RunUpdateStep(3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:update1", "c:update1", "a:update2", "c:update2"}));
    ASSERT_EQ(first.arguments.size(), 2u);
    EXPECT_EQ(first.arguments[0], a.GetUpdateRecord1());
    EXPECT_EQ(first.arguments[1], a.GetUpdateRecord2());
    EXPECT_NE(StatechartEvents::g_groupUpdate1, StatechartEvents::g_groupUpdate2);
    EXPECT_EQ(m_events.Find(StatechartEvents::kGroupUpdate1Hash), StatechartEvents::g_groupUpdate1);
    EXPECT_EQ(m_events.Find(StatechartEvents::kGroupUpdate2Hash), StatechartEvents::g_groupUpdate2);
}

TEST_F(GroupUpdaterTest, LoadCompletionForgetsEveryGroupUntilGroupsJoinAgain) {
    RecordingStatechart chart("a", &log);
    AbstractAIEntityGroup a;
    a.SetStatechart(&chart);
    AIEngineBase::Get()->RunLoadCompletion();
    EXPECT_EQ(AIEntityGroupUpdater::Get()->GetGroupCount(), 0u);
    AIEngineBase::Get()->RunUpdateStep(1);
    EXPECT_TRUE(log.empty());

    AbstractAIEntityGroup b;
    b.SetStatechart(&chart);
    AIEngineBase::Get()->RunUpdateStep(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:update1"}));
}

// A handler that makes groups while the walk runs: the list may move; the walk
// visits only the groups that were there when it began.
class GroupMakingStatechart : public Statechart {
public:
    std::vector<std::unique_ptr<AbstractAIEntityGroup>> made;
    int calls = 0;

protected:
    bool HandleEvent(uint16_t, void*) override {
        ++calls;
        for (int i = 0; i < 40; ++i)
            made.push_back(std::make_unique<AbstractAIEntityGroup>());
        return true;
    }
};

TEST_F(GroupUpdaterTest, GroupsMadeDuringTheWalkAreNotVisitedAndDoNotBreakIt) {
    GroupMakingStatechart chart;
    AbstractAIEntityGroup a, b;
    a.SetStatechart(&chart);
    b.SetStatechart(&chart);
    AIEntityGroupUpdater::Get()->UpdateStep1();
    EXPECT_EQ(chart.calls, 2);
    EXPECT_EQ(AIEntityGroupUpdater::Get()->GetGroupCount(), 82u);
}

TEST_F(GroupUpdaterTest, GroupsMadeWithoutAnUpdaterAreNotTracked) {
    AIEntityGroupUpdater::Uninstall();
    AbstractAIEntityGroup orphan;
    AIEntityGroupUpdater::Install();
    EXPECT_EQ(AIEntityGroupUpdater::Get()->GetGroupCount(), 0u);
}

} // namespace
