#include "engine/fastload/objectio.h"

#include "engine/serialization/binaryserializerbackend.h"
#include "engine/archive/dataloader.h"
#include "engine/serialization/keyedmemorystream.h"
#include "engine/serialization/loadingfilters.h"
#include "engine/serialization/memorystream.h"
#include "engine/object/object.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/serialization/objectserializer.h"
#include "kestle/memory/memalloc.h"
#include "kestle/thread/scopedlock.h"

namespace {

constexpr uint32_t kSaveCapacity = 4096;
constexpr uint32_t kSaveGrowth = 4096;
// Property id of a request that names no member.
constexpr uint32_t kNoProperty = 0xFFFFFFFFu;

} // namespace

namespace ObjectIO {

bool SaveObjectToStream(Object* root, BigArray<uint8_t>* output, LoadInformation* information) {
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    if (!queue || !root)
        return false;
    Kestle::ScopedLock hold(&queue->GetLock());
    MemoryStream* stream = MemoryStream::CreateWriter(kSaveCapacity, kSaveGrowth, true);
    BinarySerializerBackend* backend = stream ? BinarySerializerBackend::Create(stream) : nullptr;
    if (!backend) {
        delete stream;
        return false;
    }
    bool ok = false;
    {
        ObjectSerializer serializer(backend);
        serializer.SetFilter(new OptionFilter(true, true, false));
        queue->PushSerializer(&serializer);
        serializer.SetCurrentObject(root);
        serializer.BeginStream(information);
        Object* slot = root;
        if (!serializer.Failed())
            serializer.SerializeObject(&slot, information);
        serializer.EndStream();
        queue->PopSerializer();
        ok = !serializer.Failed();
    }
    if (ok)
        stream->TakeBuffer(output);
    delete backend;
    return ok;
}

Object* LoadObjectFromBuffer(const void* data, uint32_t size) {
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    if (!queue || !data)
        return nullptr;
    Kestle::ScopedLock hold(&queue->GetLock());
    uint8_t* inflated = nullptr;
    if (DataLoader::IsCompressedBlock(data, size)) {
        uint32_t inflatedSize = 0;
        DataLoader* loader = DataLoader::Get();
        if (!loader || loader->InflateCompressedBlock(data, size, &inflated, &inflatedSize) == 0)
            return nullptr;
        data = inflated;
        size = inflatedSize;
    }
    Object* object = nullptr;
    MemoryStream* stream = MemoryStream::CreateReader(data, size, false);
    BinarySerializerBackend* backend = stream ? BinarySerializerBackend::Create(stream) : nullptr;
    if (backend) {
        ObjectSerializer serializer(backend);
        serializer.SetFilter(new OptionFilter(false, true, false));
        queue->PushSerializer(&serializer);
        serializer.BeginStream(nullptr);
        if (!serializer.Failed())
            serializer.SerializeObject(&object, nullptr);
        queue->PopSerializer();
        if (serializer.Failed() && object) {
            Object::Delete(object);
            object = nullptr;
        }
    } else {
        delete stream;
    }
    delete backend;
    System::Memory::FreeBlock(inflated);
    return object;
}

namespace {

void LoadByID(const ObjectID* ids, uint32_t count, bool followLinks, Object** result) {
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    if (!queue)
        return;
    Kestle::ScopedLock hold(&queue->GetLock());
    KeyedMemoryStream* stream = KeyedMemoryStream::Create(0, false, 0);
    BinarySerializerBackend* backend = stream ? BinarySerializerBackend::Create(stream) : nullptr;
    if (!backend) {
        delete stream;
        return;
    }
    {
        ObjectSerializer serializer(backend);
        if (!followLinks)
            serializer.SetFilter(new NoLinksFilter());
        queue->PushSerializer(&serializer);
        for (uint32_t i = 0; i < count; ++i)
            queue->QueueRequest(kLinkCheckedPointer, ids[i], result, 0, 0, 0, 0, kNoProperty, 0, 0);
        queue->Flush();
    }
    delete backend;
}

} // namespace

Object* LoadObjectByID(ObjectID id, bool followLinks) {
    DataLoader* loader = DataLoader::Get();
    if (!loader || !loader->HoldsData(id))
        return nullptr;
    Object* result = nullptr;
    LoadByID(&id, 1, followLinks, &result);
    return result;
}

void LoadObjects(const ObjectID* ids, uint32_t count, bool followLinks) {
    if (ids && count)
        LoadByID(ids, count, followLinks, nullptr);
}

} // namespace ObjectIO
