#include "engine/event/missionlistenable.h"
#include "game/missions/missionmanager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Group : MissionListenable {
    int32_t GetMissionState() const override { return 0; }
    const char* GetMissionName() const override { return "group"; }
};

struct Watcher : MissionStateListener {
    void OnStateChanged(MissionListenable*, int32_t oldState, int32_t newState) override {
        out->push_back({name, oldState, newState});
    }
    explicit Watcher(int name, std::vector<std::vector<int>>* out) : name(name), out(out) {}
    int name;
    std::vector<std::vector<int>>* out;
};

TEST(MissionListenable, ListsEachListenerOnceAndNotifiesInOrder) {
    std::vector<std::vector<int>> seen;
    Watcher managerListener(0, &seen);
    MissionManager manager;
    manager.SetStateListener(&managerListener);
    MissionManager::SetInstance(&manager);
    {
        Group group;
        EXPECT_EQ(group.GetListenerCount(), 1u);
        Watcher a(1, &seen);
        Watcher b(2, &seen);
        group.AddListener(&a);
        group.AddListener(&a);
        group.AddListener(nullptr);
        group.AddListener(&b);
        EXPECT_EQ(group.GetListenerCount(), 3u);
        group.NotifyStateChanged(&group, 1, 2);
        EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 1, 2}, {1, 1, 2}, {2, 1, 2}}));
        Watcher stranger(3, &seen);
        group.RemoveListener(&stranger);
        group.RemoveListener(nullptr);
        group.RemoveListener(&managerListener);  // the last one takes its place
        seen.clear();
        group.NotifyStateChanged(&group, 2, 3);
        EXPECT_EQ(seen, (std::vector<std::vector<int>>{{2, 2, 3}, {1, 2, 3}}));
    }
    MissionManager::SetInstance(nullptr);
    Group alone;
    EXPECT_EQ(alone.GetListenerCount(), 0u);
}

} // namespace
