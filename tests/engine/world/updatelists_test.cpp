#include "anim/skeletoncomponent.h"
#include "engine/task/listtask.h"
#include "engine/world/entity.h"
#include "engine/world/entitymanager.h"
#include "engine/world/entityset.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateLists, AddOnceRemoveAndBadIndexRefused) {
    EntityManager manager;
    Component a, b;
    EXPECT_TRUE(manager.AddToUpdateList(&a, 3));
    EXPECT_FALSE(manager.AddToUpdateList(&a, 3)) << "a component is listed once";
    EXPECT_TRUE(manager.AddToUpdateList(&b, 3));
    EXPECT_FALSE(manager.AddToUpdateList(&a, 30));
    EXPECT_FALSE(manager.AddToUpdateList(&a, -1));
    EXPECT_FALSE(manager.AddToUpdateList(nullptr, 0));
    EXPECT_EQ(manager.GetUpdateListSize(3), 2u);
    EXPECT_TRUE(manager.RemoveFromUpdateList(&a, 3));
    EXPECT_FALSE(manager.RemoveFromUpdateList(&a, 3));
    EXPECT_EQ(manager.GetUpdateListSize(3), 1u);
}

TEST(UpdateLists, GatherCopiesGrowsExactlyAndAnEmptyListChangesNothing) {
    EntityManager manager;
    Component items[3];
    System::ListTask<Component> task(&Component::UpdateAfter);
    for (Component& c : items)
        manager.AddToUpdateList(&c, 25);
    ASSERT_TRUE(manager.GatherUpdateList(25, &task));
    EXPECT_EQ(task.GetRemaining(), 3);
    EXPECT_EQ(task.GetCapacity(), 3) << "exact size, no slack";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(task.GetItems()[i], &items[i]);

    // A consumed task gathered from an empty list keeps its array and stays empty.
    task.SetRemaining(0);
    void** before = task.GetRawItems();
    ASSERT_TRUE(manager.GatherUpdateList(26, &task));
    EXPECT_EQ(task.GetRawItems(), before);
    EXPECT_EQ(task.GetRemaining(), 0);
    EXPECT_TRUE(task.IsEmpty());

    // A smaller list reuses the block.
    manager.RemoveFromUpdateList(&items[0], 25);
    ASSERT_TRUE(manager.GatherUpdateList(25, &task));
    EXPECT_EQ(task.GetRawItems(), before);
    EXPECT_EQ(task.GetRemaining(), 2);
}

TEST(EntitySets, AppendIsReverseAfterTheHeldItemsAndSkipsEntitiesWithoutTheComponent) {
    Component held[2];
    Entity entities[4];
    SkeletonComponent skeletons[3];
    // entities[2] has no skeleton component: it must yield nothing, not a null item.
    entities[0].AddComponent(&skeletons[0]);
    entities[1].AddComponent(&skeletons[1]);
    entities[3].AddComponent(&skeletons[2]);
    EntitySet set;
    set.Configure(6, SkeletonComponent::GetStaticClassDescriptor());
    for (Entity& e : entities)
        set.QueueAdd(&e);
    set.QueueRemove(&entities[1]);
    EXPECT_EQ(set.GetCount(), 0u) << "changes wait until applied";
    set.ApplyPendingChanges();
    ASSERT_EQ(set.GetCount(), 3u);

    System::ListTask<Component> task(&Component::UpdateAfter);
    task.AppendRaw(&held[0]);
    task.AppendRaw(&held[1]);
    ASSERT_TRUE(set.AppendSetComponents(&task));
    ASSERT_EQ(task.GetRemaining(), 4);
    EXPECT_EQ(task.GetItems()[0], &held[0]);
    EXPECT_EQ(task.GetItems()[1], &held[1]);
    EXPECT_EQ(task.GetItems()[2], &skeletons[2]) << "last entity first";
    EXPECT_EQ(task.GetItems()[3], &skeletons[0]);
}

TEST(EntitySets, ThreeEntitiesAppendedToTwoItemsGiveFive) {
    Component held[2];
    Entity entities[3];
    SkeletonComponent skeletons[3];
    EntitySet set;
    set.Configure(6, SkeletonComponent::GetStaticClassDescriptor());
    for (int i = 0; i < 3; ++i) {
        entities[i].AddComponent(&skeletons[i]);
        set.QueueAdd(&entities[i]);
    }
    set.ApplyPendingChanges();
    System::ListTask<Component> task(&Component::UpdateAfter);
    task.AppendRaw(&held[0]);
    task.AppendRaw(&held[1]);
    ASSERT_TRUE(set.AppendSetComponents(&task));
    ASSERT_EQ(task.GetRemaining(), 5);
    EXPECT_EQ(task.GetItems()[2], &skeletons[2]);
    EXPECT_EQ(task.GetItems()[3], &skeletons[1]);
    EXPECT_EQ(task.GetItems()[4], &skeletons[0]);
}

} // namespace
