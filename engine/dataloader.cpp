#include "engine/dataloader.h"

#include "engine/loadedobjectmap.h"
#include "engine/object.h"
#include "engine/objectmanager.h"
#include "kestle/file/binaryreadstream.h"

namespace DataLoader {

namespace {
int32_t Queue(void** field, ObjectID id, LinkList* list, bool force) {
    if (force) {
        *field = nullptr;
        return 1;
    }
    if (!list)
        return -1;
    const uint32_t size = list->GetSize();
    return list->PushBack(LinkRequest{field, id}) == size ? -1 : 0;
}
} // namespace

int32_t LinkObjectID(void** field, ObjectID id, LinkList* list, ObjectManager* objects, bool force) {
    if (ManagedObject* object = objects ? objects->FindObject(id) : nullptr) {
        *field = object;
        return 1;
    }
    return Queue(field, id, list, force);
}

int32_t LinkLoadedObjectID(void** field, ObjectID id, LinkList* list, const LoadedObjectMap* map, bool force) {
    if (void* object = map ? map->Find(id) : nullptr) {
        *field = object;
        return 1;
    }
    return Queue(field, id, list, force);
}

bool Context::RegisterObject(uint32_t id, void* object) { return m_local.Set(id, reinterpret_cast<uintptr_t>(object)); }

bool Context::EnterLoadedObject(uint32_t id, void* object, LoadBlockAllocator*) {
    LoadedObjectMap* map = LoadedObjectMap::Get();
    return map && map->Enter(id, object);
}

bool Context::LoadObjectBody(void* object, BinaryReadStream& stream) {
    static_cast<Object*>(object)->LoadBinary(&stream);
    return !stream.Failed();
}

bool Context::RequestObject(ObjectID id, ClassID classID, uint8_t loadMode) {
    const uint32_t size = requests.GetSize();
    return requests.PushBack(ObjectRequest{id, classID, loadMode}) != size;
}

uint32_t Context::ResolveLinks() {
    uint32_t resolved = 0;
    auto run = [&](LinkList& list, auto find) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < list.GetSize(); ++i) {
            if (void* object = find(list[i].id)) {
                *list[i].field = object;
                ++resolved;
            } else {
                list[kept++] = list[i];
            }
        }
        list.ForceSize(kept);
    };
    ObjectManager* objects = ObjectManager::Get();
    const LoadedObjectMap* map = LoadedObjectMap::Get();
    run(objectLinks, [&](ObjectID id) -> void* { return objects ? objects->FindObject(id) : nullptr; });
    run(loadedLinks, [&](ObjectID id) -> void* { return map ? map->Find(id) : nullptr; });
    return resolved;
}

} // namespace DataLoader
