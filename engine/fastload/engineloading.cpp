#include "engine/archive/dataloader.h"
#include "engine/fastload/loading.h"
#include "engine/fastload/objectio.h"

Object* Engine::Loading(ObjectID id, uint32_t request0, uint32_t request1, uint32_t request2,
                        LoadInformation* information, uint8_t mode) {
    DataLoader::Context context;
    context.requestWords[0] = request0;
    context.requestWords[1] = request1;
    context.requestWords[2] = request2;
    context.requestMode = mode;
    context.information = information;
    if (!context.RequestObject(id, 0, 0))
        return nullptr;
    Object* loaded = nullptr;
    for (const DataLoader::ObjectRequest& request : context.requests) {
        Object* object = ObjectIO::LoadObjectByID(request.id, true);
        if (request.id == id)
            loaded = object;
    }
    context.ResolveLinks();
    return loaded;
}
