#include "eventtestsupport.h"

#include "engine/event/eventbasedactivator.h"

namespace {

class EventBasedActivatorTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        CameraActivator::RegisterClass();
        TargetTracker::RegisterClass();
        TargetEventMonitor::RegisterClass();
        EventBasedActivator::RegisterClass();
        ClassManager::Validate();
    }
};

TEST_F(EventBasedActivatorTest, ActiveOnlyWhenItsMonitorHasTriggeredAndClonesHandTheMonitorTheTarget) {
    auto* activator = static_cast<EventBasedActivator*>(Engine::CreateInstance<EventBasedActivator>(0, nullptr));
    EXPECT_FALSE(activator->IsActive());

    Entity* target = static_cast<Entity*>(Engine::CreateInstance<Entity>(0, nullptr));
    auto* tracker = static_cast<TargetTracker*>(Engine::CreateInstance<TargetTracker>(0, nullptr));
    tracker->SetTarget(target);
    activator->EventTarget.SetByHandle(tracker);
    activator->EventMonitor = static_cast<TargetEventMonitor*>(Engine::CreateInstance<TargetEventMonitor>(0, nullptr));
    activator->PostLoad();
    EXPECT_EQ(activator->EventMonitor->GetTarget(), target);
    EXPECT_FALSE(activator->IsActive());
    activator->EventMonitor->SetTriggered(true);
    EXPECT_TRUE(activator->IsActive());

    auto* copy = static_cast<EventBasedActivator*>(activator->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->EventMonitor, nullptr);
    EXPECT_NE(copy->EventMonitor, activator->EventMonitor);
    EXPECT_EQ(copy->EventMonitor->GetTarget(), target);
    EXPECT_EQ(copy->EventTarget.GetTracker(), tracker);

    // The tracker gone: the wrapper resolves to nothing and the monitor is told so.
    Object::Delete(tracker);
    EXPECT_EQ(copy->EventTarget.GetTracker(), nullptr);
    copy->PostLoad();
    EXPECT_EQ(copy->EventMonitor->GetTarget(), nullptr);
    Object::Delete(copy);
    Object::Delete(activator);
    Object::Delete(target);
}

} // namespace
