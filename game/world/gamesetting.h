#pragma once
// The game's settings object (object 2070), obtained by the bootstrap. It carries no
// members until the world-state code gives it its own.

#include "engine/object/managedobject.h"

class GameSetting : public ManagedObject {
    KV_REFLECTED_CLASS(GameSetting)

public:
    static constexpr ObjectID kObjectID = 2070;

    GameSetting() = default;
    ~GameSetting() override = default;
};

namespace Engine {
// Set by the bootstrap; null before it. Not owned.
GameSetting* GetGameSetting();
void SetGameSetting(GameSetting* setting);
} // namespace Engine
