#pragma once
// The registered world views: each view shows one world. When the current world
// changes, every view that shows no world or the old current world follows the new one.

#include "kestle/containers/smallarray.h"

class World;

namespace Graphic {

class WorldView {
public:
    World* GetWorld() const { return m_world; }
    void SetWorld(World* world) { m_world = world; }

private:
    World* m_world = nullptr;
};

class WorldViewRegistry {
public:
    // Created on first use, never destroyed.
    static WorldViewRegistry* Get();

    bool Register(WorldView* view);
    bool Unregister(WorldView* view);
    void SwitchWorld(World* oldWorld, World* newWorld);

private:
    SmallArray<WorldView*> m_views;
};

} // namespace Graphic
