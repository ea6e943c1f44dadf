#include "engine/archive/dataloader.h"

#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/object.h"
#include "engine/object/objectmanager.h"
#include "kestle/file/binaryreadstream.h"
#include "kestle/file/serializationstream.h"
#include "kestle/memory/memalloc.h"

#include <cstdio>
#include <cstring>

DataLoader* DataLoader::s_instance = nullptr;

DataLoader* DataLoader::Create() {
    if (!s_instance)
        s_instance = new DataLoader();
    return s_instance;
}

void DataLoader::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

bool DataLoader::SetData(uint32_t key, const void* bytes, uint32_t size) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    m_data[key].assign(first, first + size);
    return true;
}

void DataLoader::RemoveData(uint32_t key) {
    m_data.erase(key);
    m_classes.erase(key);
}

bool DataLoader::SetObjectData(ObjectID id, ClassID classID, const void* body, uint32_t size) {
    if (id == 0 || classID == 0 || (size != 0 && !body))
        return false;
    SetData(id, body, size);
    m_classes[id] = classID;
    return true;
}

ClassID DataLoader::GetObjectClass(ObjectID id) const {
    const auto found = m_classes.find(id);
    return found == m_classes.end() ? 0 : found->second;
}

void DataLoader::Clear() {
    m_data.clear();
    m_classes.clear();
    m_progressListener = nullptr;
    m_progressUser = nullptr;
}

bool DataLoader::Load(uint32_t key, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    const auto found = m_data.find(key);
    if (found == m_data.end() || found->second.empty())
        return false;
    const uint32_t n = uint32_t(found->second.size());
    auto* copy = static_cast<uint8_t*>(System::Memory::AllocateBlock(n));
    if (!copy)
        return false;
    std::memcpy(copy, found->second.data(), n);
    *buffer = copy;
    *size = n;
    return true;
}

void DataLoader::WriteOut(const StreamDescription& description) {
    ++m_writeOuts;
    std::memcpy(m_lastName, description.name, sizeof(m_lastName));
    m_lastName[sizeof(m_lastName) - 1] = 0;
}

bool DataLoader::IsCompressedBlock(const void* buffer, uint32_t size) {
    if (!buffer || size <= 11)
        return false;
    uint32_t words[2];
    std::memcpy(words, static_cast<const uint8_t*>(buffer) + 4, 8);
    return words[0] == kCompressedMagic1 && words[1] == kCompressedMagic2;
}

uint32_t DataLoader::InflateCompressedBlock(const void*, uint32_t, uint8_t** out, uint32_t* outSize) {
    *out = nullptr;
    *outSize = 0;
    std::fprintf(stderr, "DataLoader: compressed blocks cannot be inflated yet; the load fails\n");
    return 0;
}

namespace {
int32_t Queue(void** field, ObjectID id, DataLoader::LinkList* list, bool force) {
    if (force) {
        *field = nullptr;
        return 1;
    }
    if (!list)
        return -1;
    const uint32_t size = list->GetSize();
    return list->PushBack(DataLoader::LinkRequest{field, id}) == size ? -1 : 0;
}
} // namespace

int32_t DataLoader::LinkObjectID(void** field, ObjectID id, LinkList* list, ObjectManager* objects, bool force) {
    if (ManagedObject* object = objects ? objects->FindObject(id) : nullptr) {
        *field = object;
        return 1;
    }
    return Queue(field, id, list, force);
}

int32_t DataLoader::LinkLoadedObjectID(void** field, ObjectID id, LinkList* list, const LoadedObjectMap* map, bool force) {
    if (void* object = map ? map->Find(id) : nullptr) {
        *field = object;
        return 1;
    }
    return Queue(field, id, list, force);
}

bool DataLoader::Context::RegisterObject(uint32_t id, void* object) { return m_local.Set(id, reinterpret_cast<uintptr_t>(object)); }

bool DataLoader::Context::EnterLoadedObject(uint32_t id, void* object, LoadBlockAllocator*) {
    LoadedObjectMap* map = LoadedObjectMap::Get();
    return map && map->Enter(id, object);
}

bool DataLoader::Context::LoadObjectBody(void* object, BinaryReadStream& stream) {
    static_cast<Object*>(object)->LoadBinary(&stream);
    return !stream.Failed();
}

bool DataLoader::Context::RequestObject(ObjectID id, ClassID classID, uint8_t loadMode) {
    const uint32_t size = requests.GetSize();
    return requests.PushBack(ObjectRequest{id, classID, loadMode}) != size;
}

uint32_t DataLoader::Context::ResolveLinks() {
    uint32_t resolved = 0;
    auto run = [&](DataLoader::LinkList& list, auto find) {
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
