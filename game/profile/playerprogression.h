#pragma once
// The player progression object as the game module reaches it: it is told of
// progression events and of the player entity that statechart dispatch names.

#include <cstdint>

class Entity;
class Object;

class PlayerProgression {
public:
    PlayerProgression() = default;
    virtual ~PlayerProgression() = default;
    PlayerProgression(const PlayerProgression&) = delete;
    PlayerProgression& operator=(const PlayerProgression&) = delete;

    virtual void OnProgressionEvent(Object* object, uint32_t first, uint32_t second);
    virtual void OnPlayerEntity(Entity* player);
};
