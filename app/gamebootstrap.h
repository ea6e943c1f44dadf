#pragma once
// The game bootstrap (object 2048): what the engine starts with. Its default world,
// objects held for the whole run, and the name tables of worlds and missions. Beside
// it the start-up steps that load it, obtain start-up singletons by object id, and
// load the start-up world and mission root.

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "kestle/containers/string.h"

#include <cstdint>

struct ApplicationConfig;
class World;

// One entry of a name table.
struct LoadInfo {
    KV_VALUE_CLASS(LoadInfo)

public:
    LoadInfo() = default;
    LoadInfo(const char* name, ObjectID id, uint32_t value = 0) : Name(name), ObjectID(id), Value(value) {}

    String Name;
    ::ObjectID ObjectID = 0;
    uint32_t Value = 0;
};

class GameBootstrap : public ManagedObject {
    KV_REFLECTED_CLASS(GameBootstrap)

public:
    static constexpr ::ObjectID kObjectID = 2048;
    static constexpr ::ObjectID kDefaultMissionRoot = 0x1B612488u;
    using WorldEntry = LoadInfo;

    GameBootstrap() = default;
    ~GameBootstrap() override = default;

    // The handle, then per array its count and its elements; a bad count or a cut
    // body fails the stream and leaves the object as it was.
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    // Names compare without regard to case; the first match wins; 0 when none.
    ::ObjectID FindWorldId(const char* name) const;
    ::ObjectID FindMissionId(const char* name) const;
    // "Unknown" when no entry has the id; the entry's name otherwise ("" for none).
    const char* GetWorldName(::ObjectID id) const;
    // Null when no entry has the id.
    const char* GetMissionName(::ObjectID id) const;

    Handle DefaultWorld;
    SmallArray<Reference> Objects;
    SmallArray<LoadInfo> Worlds;
    SmallArray<LoadInfo> Missions;
    // Not stored in data.
    ::ObjectID DefaultMissionRoot = kDefaultMissionRoot;

    SmallArray<LoadInfo>& GetWorlds() { return Worlds; }
};

namespace Engine {
// The bootstrap object while it is loaded, else null; not owned.
GameBootstrap* GetGameBootstrap();
// Installs a bootstrap without loading one (hosts and tools); null removes it.
void SetGameBootstrap(GameBootstrap* bootstrap);

// Ids as start-up texts give them: every character counts, digits and a-f/A-F as
// their values, anything else as 0; the last eight digits matter.
uint32_t ParseHexadecimalId(const char* text);

// Start-up loading (the program's entry calls them once, in this order).
void LoadStartupObjects(ApplicationConfig* config);
void OnStartupWorldLoaded(World* world);
void LoadStartupMissions(ApplicationConfig* config);

namespace Init {
struct GameBootstrap {
    // Binds the holder of object 2048 and loads it, waiting. False (reported) when
    // the data holds no bootstrap object.
    static bool Run();
    // The object registered under the id, else a new object of the class carrying
    // the id. Null (reported) when the class is not registered.
    static Object* Load(::ObjectID id, ClassID classID);
    // Forgets the holder (tests; the program keeps it to process exit).
    static void Release();
};
} // namespace Init
} // namespace Engine
