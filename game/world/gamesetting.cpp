#include "game/world/gamesetting.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

#include <atomic>

namespace {
std::atomic<GameSetting*> g_gameSetting{nullptr};
}

constinit ClassDescriptor GameSetting::s_classDescriptor =
    Engine::DescribeClass<GameSetting>("GameSetting", ManagedObject::kClassID, ClassDescriptor::kDataObject);
void GameSetting::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace Engine {
GameSetting* GetGameSetting() { return g_gameSetting.load(std::memory_order_acquire); }
void SetGameSetting(GameSetting* setting) { g_gameSetting.store(setting, std::memory_order_release); }
} // namespace Engine
