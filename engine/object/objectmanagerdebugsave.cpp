#include "engine/object/objectmanager.h"

#include "engine/serialization/binaryserializerbackend.h"
#include "engine/serialization/keyedmemorystream.h"
#include "engine/object/managedobject.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/thread/scopedlock.h"

namespace {
constexpr uint32_t kNoSavedProperty = 0xFFFFFFFFu;
}

ObjectID ObjectManager::DebugSaveObject(ManagedObject* object) {
    if (!object)
        return 0;
    const ObjectID id = FindObjectID(object, true, true);
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    if (id == 0 || !queue)
        return id;
    Kestle::ScopedLock hold(&queue->GetLock());
    KeyedMemoryStream* stream = KeyedMemoryStream::Create(0, true, 0);
    BinarySerializerBackend* backend = stream ? BinarySerializerBackend::Create(stream) : nullptr;
    if (!backend) {
        delete stream;
        return id;
    }
    {
        ObjectSerializer serializer(backend);
        queue->PushSerializer(&serializer);
        queue->QueueRequest(kLinkCheckedPointer, id, nullptr, 0, 0, 0, 0, kNoSavedProperty, 0, 0);
        queue->Flush();
    }
    delete backend;
    return id;
}
