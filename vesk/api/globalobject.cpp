#include "vesk/api/globalobject.h"

#include "vesk/api/dataindex.h"
#include "vesk/api/imageresources.h"
#include "vesk/api/moviefileresource.h"
#include "vesk/api/resourceregistry.h"
#include "vesk/system/playermemory.h"
#include "vesk/system/vesksystem.h"

#include <new>

namespace Vesk {

namespace {
template <typename T, typename... Args>
T* New(Args... args) {
    void* storage = VeskSystem::HostAlloc(sizeof(T), 8, nullptr);
    return storage != nullptr ? new (storage) T(args...) : nullptr;
}

template <typename T>
void Delete(T* object) {
    if (object == nullptr)
        return;
    object->~T();
    VeskSystem::HostFree(object);
}
} // namespace

GlobalObject* GlobalObject::Create() {
    void* storage = VeskSystem::HostAlloc(sizeof(GlobalObject), 8, nullptr);
    if (storage == nullptr)
        return nullptr;
    auto* object = new (storage) GlobalObject();
    // Without a page allocator there is no registry and every block is the host's.
    object->m_pageRegistry = PageRegistry::Acquire();
    object->m_imageStreams = New<ResourceRegistry>(&ImageStreamResource::Make);
    object->m_imageMovies = New<ResourceRegistry>(&ImageMovieResource::Make);
    object->m_movieFiles = New<ResourceRegistry>(&MovieFileResource::Make);
    object->m_dataIndex = New<DataIndex>();
    // A registry that could not be made stays unpublished: its loads then fail.
    ResourceRegistry::Publish(object->m_imageStreams, object->m_imageMovies, object->m_movieFiles);
    DataIndex::Publish(object->m_dataIndex);
    return object;
}

void GlobalObject::Destroy(GlobalObject* object) {
    if (object == nullptr)
        return;
    ResourceRegistry::Publish(nullptr, nullptr, nullptr);
    DataIndex::Publish(nullptr);
    Delete(object->m_imageStreams);
    Delete(object->m_imageMovies);
    Delete(object->m_movieFiles);
    Delete(object->m_dataIndex);
    if (object->m_pageRegistry)
        PageRegistry::ReleaseReference();
    object->~GlobalObject();
    VeskSystem::HostFree(object);
}

} // namespace Vesk
