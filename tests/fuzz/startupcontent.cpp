// The start-up content file, then every object it holds through the data loader
// pass: the file reader and the bootstrap objects' body readers. A bad file must be
// refused without storing anything; a bad body must leave no object behind.
#include "app/engineoptions.h"
#include "app/gamebootstrap.h"
#include "engine/archive/dataloader.h"
#include "engine/archive/startupcontent.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/fastload/loading.h"
#include "engine/object/objectmanager.h"
#include "engine/statechart/gameconfig.h"
#include "engine/world/universe.h"
#include "fuzz/fuzzobjectmodel.h"
#include "game/world/gamesetting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
void RegisterStartupClasses() {
    LoadInfo::RegisterClass();
    GameBootstrap::RegisterClass();
    GameConfig::RegisterClass();
    EngineOptions::RegisterClass();
    Universe::RegisterClass();
    GameSetting::RegisterClass();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!FuzzObjectModel::StartOnce(&RegisterStartupClasses))
        std::abort();
    DataLoader::Create();
    LoadedObjectMap::Create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataLoader* loader = DataLoader::Get();
    loader->Clear();
    char error[256];
    if (!StartupContent::Parse(data, size, loader, error, sizeof error)) {
        if (loader->HoldsObject(3021) || loader->HoldsObject(2048) || loader->HoldsObject(2222))
            std::abort(); // a refused file stored something
        return 0;
    }
    std::vector<Object*> loaded;
    for (ObjectID id : {3021u, 2048u, 2222u, 2107u, 2070u})
        if (loader->HoldsObject(id)) {
            Object* object = Engine::LoadAndWait(id, 0);
            if (!object && ObjectManager::Get()->FindObject(id))
                std::abort(); // a refused body left its object registered
            if (object)
                loaded.push_back(object);
        }
    for (Object* object : loaded)
        Object::Delete(object);
    loader->Clear();
    return 0;
}
