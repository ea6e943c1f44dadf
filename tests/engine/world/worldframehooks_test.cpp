#include "ai/aicomponent.h"
#include "engine/physic/physicworld.h"
#include "engine/world/world.h"
#include "graphic/fxmanager.h"

#include <gtest/gtest.h>

namespace {

struct PostUpdateProbe : AIComponent {
    int posts = 0;
    void PostUpdateAI() override { ++posts; }
};

TEST(WorldFrameHooks, EntityManagerStepsAndEnabledAIPostUpdates) {
    World world;
    PhysicWorld physics(nullptr);
    physics.SetSwitch(1);
    world.SetPhysicWorld(&physics);
    PostUpdateProbe on, off, other;
    on.SetEnabled(true);
    other.SetEnabled(true);
    world.GetEntityManager().AddToUpdateList(&on, 2);
    world.GetEntityManager().AddToUpdateList(&off, 3);
    world.GetEntityManager().AddToUpdateList(&other, 4);
    world.PreUpdate();
    world.Update();
    world.PostUpdate();
    world.UpdateRegions();
    world.LateUpdate();
    EXPECT_EQ(world.GetEntityManager().GetStepCount(), 5u);
    EXPECT_EQ(on.posts, 1);
    EXPECT_EQ(off.posts, 0) << "disabled";
    EXPECT_EQ(other.posts, 0) << "list 4 is not walked";
    EXPECT_EQ(physics.GetSwitch(), 0);
}

TEST(WorldFrameHooks, StartAndStopSetTheState) {
    World world;
    EXPECT_EQ(world.GetState(), World::kConstructed);
    world.Start();
    EXPECT_EQ(world.GetState(), World::kStarted);
    EXPECT_GT(world.GetClock().GetTotalTicks(), 0u) << "advanced once on start";
    world.Stop();
    EXPECT_EQ(world.GetState(), World::kStopped);
    EXPECT_TRUE(world.GetEntityManager().IsStopped());
    EXPECT_FALSE(world.AddEntity(nullptr)) << "no queue";
}

} // namespace
