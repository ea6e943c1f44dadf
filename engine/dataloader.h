#pragma once
// What the binary readers need of the data loader: a load context that keeps
// the link requests of one load (resolved through the object manager or the
// loaded-object map once every object of the request is read), the objects it
// is asked to load, and the load's own table of local objects.

#include "engine/judylarray.h"
#include "engine/propertytype.h"
#include "kestle/containers/smallarray.h"
#include "kestle/file/binaryloadcontext.h"

#include <cstdint>

class LoadedObjectMap;
class ObjectManager;

namespace DataLoader {

struct LinkRequest {
    void** field;
    ObjectID id;
};
using LinkList = SmallArray<LinkRequest>;

struct ObjectRequest {
    ObjectID id;
    ClassID classID;
    uint8_t loadMode;
};

// Writes the object now when it is known (1), else queues {field, id} (0);
// -1 when the request could not be queued. force writes null when unknown.
int32_t LinkObjectID(void** field, ObjectID id, LinkList* list, ObjectManager* objects, bool force);
int32_t LinkLoadedObjectID(void** field, ObjectID id, LinkList* list, const LoadedObjectMap* map, bool force);

class Context : public BinaryLoadContext {
public:
    bool RegisterObject(uint32_t id, void* object) override;
    bool EnterLoadedObject(uint32_t id, void* object, LoadBlockAllocator* allocator) override;
    bool LoadObjectBody(void* object, BinaryReadStream& stream) override;

    void* FindLocalObject(ObjectID id) const { return reinterpret_cast<void*>(m_local.Get(id)); }
    bool RequestObject(ObjectID id, ClassID classID, uint8_t loadMode);
    // Resolves every queued link that can be resolved now; the rest stay queued.
    uint32_t ResolveLinks();

    LinkList objectLinks;  // through the object manager
    LinkList loadedLinks;  // through the loaded-object map
    SmallArray<ObjectRequest> requests;

private:
    Engine::JudyLArray m_local;
};

} // namespace DataLoader
