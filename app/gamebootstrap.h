#pragma once
// The game bootstrap as the engine context reads it: the world list that names the
// worlds by object id. Until the bootstrap object is loaded there is none, and every
// world name is "Unknown".

#include "kestle/containers/smallarray.h"

#include <cstdint>

class GameBootstrap {
public:
    struct WorldEntry {
        const char* name;
        uint32_t objectID;
    };

    GameBootstrap() = default;
    GameBootstrap(const GameBootstrap&) = delete;
    GameBootstrap& operator=(const GameBootstrap&) = delete;

    // "Unknown" when no entry has the id; the first entry's name otherwise (the empty
    // text for an entry without one). Never null.
    const char* GetWorldName(uint32_t objectID) const;
    SmallArray<WorldEntry>& GetWorlds() { return m_worlds; }

private:
    SmallArray<WorldEntry> m_worlds;
};

namespace Engine {
// Null until the bootstrap object is loaded; not owned.
GameBootstrap* GetGameBootstrap();
void SetGameBootstrap(GameBootstrap* bootstrap);
} // namespace Engine
