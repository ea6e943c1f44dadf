#include "engine/fastload/datainit.h"

#include "engine/fastload/binarystream.h"
#include "engine/fastload/dataloaderstream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/fastload/objectio.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/persistence/persistenceapply.h"
#include "kestle/memory/profiler.h"

#include <cstdio>

namespace {

// Null (reported) when the body cannot be read; the object then no longer exists.
Object* ReadFastLoadObject(DataLoader* loader, DataLoader::Context* context, ObjectID id, ClassID classID) {
    const ClassDescriptor* descriptor = ClassManager::FindClass(classID);
    if (!descriptor || !descriptor->create) {
        std::fprintf(stderr, "Data: object %u names class 0x%08X, which is not registered; not loaded\n", id,
                     classID);
        return nullptr;
    }
    DataLoaderStream own;
    DataLoaderStream* stream = context->stream ? context->stream : &own;
    if (!stream->Open(loader, id)) {
        std::fprintf(stderr, "Data: the bytes of object %u cannot be read\n", id);
        return nullptr;
    }
    Object* object = descriptor->create(id, nullptr);
    if (!object) {
        stream->Close();
        std::fprintf(stderr, "Data: no memory for object %u\n", id);
        return nullptr;
    }
    BinaryStream reader;
    bool ok = reader.Attach(stream->GetSource(), stream->GetSize());
    if (ok) {
        reader.Bind(context);
        reader.SetLoaderContext(context);
        ok = reader.LoadBody(descriptor, object);
    }
    const uint32_t size = stream->GetSize();
    stream->Close();
    if (!ok) {
        std::fprintf(stderr, "Data: the body of object %u (class %s, %u bytes) is corrupt; not loaded\n", id,
                     descriptor->name ? descriptor->name : "?", size);
        Object::Delete(object);
        return nullptr;
    }
    return object;
}

} // namespace

namespace Data {

Object* Init(DataLoader::Context* context) {
    if (!context)
        return nullptr;
    Object* first = nullptr;
    DataLoader* loader = DataLoader::Get();
    ObjectManager* objects = ObjectManager::Get();
    // Requests added while reading (objects a body asks for) are served too.
    for (uint32_t i = 0; i < context->requests.GetSize(); ++i) {
        const DataLoader::ObjectRequest request = context->requests[i];
        if (objects)
            if (ManagedObject* existing = objects->FindObject(request.id)) {
                context->loaded.PushBack(existing);
                if (i == 0)
                    first = existing;
                continue;
            }
        if (!loader)
            continue;
        Object* object = nullptr;
        if (loader->HoldsObject(request.id)) {
            object = ReadFastLoadObject(loader, context, request.id, loader->GetObjectClass(request.id));
            if (object)
                Persistence::ApplyTo(object);
        } else if (loader->HoldsData(request.id)) {
            object = ObjectIO::LoadObjectByID(request.id, true);
        }
        if (object) {
            if (i == 0)
                first = object;
            context->loaded.PushBack(object);
            loader->NotifyLoaded(request.id);
        }
    }
    {
        System::Profiler::Scope scope("::Engine::ExecuteLinkRequests");
        context->ResolveLinks();
    }
    if (LoadedObjectMap* map = LoadedObjectMap::Get())
        map->Clear();
    if (HandleManager* handles = HandleManager::Get())
        handles->CommitPendingBindings();
    return first;
}

} // namespace Data
