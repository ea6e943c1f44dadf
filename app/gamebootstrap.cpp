#include "app/gamebootstrap.h"

#include "app/applicationconfig.h"
#include "app/enginecontext.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/bindingholder.h"
#include "engine/fastload/loading.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/objectmanager.h"
#include "engine/onlineservices/onlineservicesstarter.h"
#include "game/missions/missionmanager.h"
#include "game/profile/savegamemanager.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/memory/profiler.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Reflected members are located by offset in classes with a virtual table.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

using P = PropertyDescriptor;

PropertyDescriptor g_loadInfoProperties[3] = {
    {P::kSaved, ::Crc32::HashStringConst("Name"), 0, P::MakeTypeWord(kTypeString),
     P::MakeLocation(offsetof(LoadInfo, Name)), nullptr, nullptr, 0},
    {P::kSaved, ::Crc32::HashStringConst("ObjectID"), 0, P::MakeTypeWord(kTypeObjectID),
     P::MakeLocation(offsetof(LoadInfo, ObjectID)), nullptr, nullptr, 0},
    {P::kSaved, ::Crc32::HashStringConst("Value"), 0, P::MakeTypeWord(kTypeU32),
     P::MakeLocation(offsetof(LoadInfo, Value)), nullptr, nullptr, 0},
};

PropertyDescriptor g_gameBootstrapProperties[4] = {
    {P::kSaved, ::Crc32::HashStringConst("DefaultWorld"), 0, P::MakeTypeWord(kTypeHandle),
     P::MakeLocation(offsetof(GameBootstrap, DefaultWorld)), nullptr, nullptr, 0},
    {P::kSaved, ::Crc32::HashStringConst("Objects"), ManagedObject::kClassID,
     P::MakeTypeWord(kTypeSmallArray, kTypeReference), P::MakeLocation(offsetof(GameBootstrap, Objects)), nullptr,
     nullptr, 0},
    {P::kSaved, ::Crc32::HashStringConst("Worlds"), LoadInfo::kClassID, P::MakeTypeWord(kTypeSmallArray, kTypeObject),
     P::MakeLocation(offsetof(GameBootstrap, Worlds)), nullptr, nullptr, 0},
    {P::kSaved, ::Crc32::HashStringConst("Missions"), LoadInfo::kClassID,
     P::MakeTypeWord(kTypeSmallArray, kTypeObject), P::MakeLocation(offsetof(GameBootstrap, Missions)), nullptr,
     nullptr, 0},
};

// A list holds at most this many entries (its 14-bit size).
constexpr uint32_t kBootstrapMaxListSize = 16383;
// Fewest stored bytes of one element: a reference (tag, mode, id), a name table
// entry (text length, id, value: an empty name has no NUL).
constexpr uint32_t kBootstrapReferenceBytes = 6;
constexpr uint32_t kBootstrapLoadInfoBytes = 12;

BindingHolder* g_bootstrapHolder = nullptr;
std::atomic<GameBootstrap*> g_installedBootstrap{nullptr};

// false (stream failed) for a negative count, one beyond the bytes left or the list's limit.
bool ReadBootstrapCount(BinaryReadStream* stream, uint32_t elementBytes, uint32_t* count) {
    int32_t value = 0;
    if (!stream->ReadValue(value))
        return false;
    if (value < 0 || uint32_t(value) > kBootstrapMaxListSize ||
        uint64_t(value) > stream->Remaining() / elementBytes) {
        stream->MarkFailed();
        return false;
    }
    *count = uint32_t(value);
    return true;
}

bool ReadLoadInfos(BinaryReadStream* stream, SmallArray<LoadInfo>* out) {
    uint32_t count = 0;
    if (!ReadBootstrapCount(stream, kBootstrapLoadInfoBytes, &count))
        return false;
    if (count && !out->Reserve(count)) {
        stream->MarkFailed();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        LoadInfo entry;
        if (!stream->ReadString(entry.Name) || !stream->ReadValue(entry.ObjectID) || !stream->ReadValue(entry.Value))
            return false;
        out->PushBack(entry);
    }
    return true;
}

const LoadInfo* FindById(const SmallArray<LoadInfo>& table, ObjectID id) {
    for (uint32_t i = 0; i < table.GetSize(); ++i)
        if (table[i].ObjectID == id)
            return &table[i];
    return nullptr;
}

bool SameNameIgnoringCase(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

ObjectID FindByName(const SmallArray<LoadInfo>& table, const char* name) {
    const char* wanted = name ? name : "";
    for (uint32_t i = 0; i < table.GetSize(); ++i)
        if (SameNameIgnoringCase(table[i].Name.CStr(), wanted))
            return table[i].ObjectID;
    return 0;
}

// A mission text names an id only when longer than two characters and led by 0x or 0X.
ObjectID ResolveMissionText(const GameBootstrap* bootstrap, const char* text) {
    if (std::strlen(text) > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return Engine::ParseHexadecimalId(text);
    return bootstrap ? bootstrap->FindMissionId(text) : 0;
}

} // namespace

constinit ClassDescriptor LoadInfo::s_classDescriptor =
    Engine::DescribeValueClass<LoadInfo>("LoadInfo", 0, g_loadInfoProperties, 3);
void LoadInfo::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor GameBootstrap::s_classDescriptor = Engine::DescribeClass<GameBootstrap>(
    "GameBootstrap", ManagedObject::kClassID, ClassDescriptor::kDataObject, g_gameBootstrapProperties, 4);
void GameBootstrap::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void GameBootstrap::LoadBinary(BinaryReadStream* stream) {
    ManagedObject::LoadBinary(stream);
    auto* binary = static_cast<BinaryStream*>(stream);
    Handle world;
    if (!binary->ReadHandle(&world))
        return;
    uint32_t count = 0;
    if (!ReadBootstrapCount(stream, kBootstrapReferenceBytes, &count))
        return;
    SmallArray<Reference> objects;
    if (count && !objects.Reserve(count)) {
        stream->MarkFailed();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Reference reference;
        if (!binary->ReadHandleWithObject(ManagedObject::kClassID, &reference))
            return;
        objects.PushBack(reference);
    }
    SmallArray<LoadInfo> worlds;
    SmallArray<LoadInfo> missions;
    if (!ReadLoadInfos(stream, &worlds) || !ReadLoadInfos(stream, &missions))
        return;
    DefaultWorld = world;
    Objects.Swap(objects);
    Worlds.Swap(worlds);
    Missions.Swap(missions);
}

Object* GameBootstrap::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<GameBootstrap*>(destination)
                             : static_cast<GameBootstrap*>(Engine::CreateInstance<GameBootstrap>(0, nullptr));
    if (!copy)
        return nullptr;
    ManagedObject::Clone(copy);
    copy->DefaultWorld = DefaultWorld;
    copy->Objects = Objects;
    copy->Worlds = Worlds;
    copy->Missions = Missions;
    return copy;
}

ObjectID GameBootstrap::FindWorldId(const char* name) const { return FindByName(Worlds, name); }
ObjectID GameBootstrap::FindMissionId(const char* name) const { return FindByName(Missions, name); }

const char* GameBootstrap::GetWorldName(ObjectID id) const {
    const LoadInfo* entry = FindById(Worlds, id);
    return entry ? entry->Name.CStr() : "Unknown";
}

const char* GameBootstrap::GetMissionName(ObjectID id) const {
    const LoadInfo* entry = FindById(Missions, id);
    return entry ? entry->Name.CStr() : nullptr;
}

namespace Engine {

GameBootstrap* GetGameBootstrap() {
    if (GameBootstrap* installed = g_installedBootstrap.load(std::memory_order_acquire))
        return installed;
    ManagedObject* object = g_bootstrapHolder ? g_bootstrapHolder->Get() : nullptr;
    return object && object->GetClassID() == GameBootstrap::kClassID ? static_cast<GameBootstrap*>(object) : nullptr;
}

void SetGameBootstrap(GameBootstrap* bootstrap) { g_installedBootstrap.store(bootstrap, std::memory_order_release); }

uint32_t ParseHexadecimalId(const char* text) {
    uint32_t value = 0;
    for (const char* c = text ? text : ""; *c; ++c) {
        uint32_t digit = 0;
        if (*c >= '0' && *c <= '9')
            digit = uint32_t(*c - '0');
        else if (*c >= 'a' && *c <= 'f')
            digit = uint32_t(*c - 'a' + 10);
        else if (*c >= 'A' && *c <= 'F')
            digit = uint32_t(*c - 'A' + 10);
        value = (value << 4) + digit;
    }
    return value;
}

void OnStartupWorldLoaded(World* world) { SetCurrentWorld(world, true, 0); }

void LoadStartupObjects(ApplicationConfig* config) {
    System::Profiler::Scope scope("::Engine::Loading");
    GameBootstrap* bootstrap = GetGameBootstrap();
    if (config->startupWorldCount > 0 || config->mapmenu) {
        if (OnlineServicesStarter* starter = OnlineServicesStarter::Get())
            starter->SetDirectStartup();
    } else if (bootstrap && bootstrap->DefaultWorld.GetObjectID() != 0) {
        ApplicationConfig::StartupWorld& entry = config->startupWorlds[0];
        entry.objectID = int32_t(bootstrap->DefaultWorld.GetObjectID());
        entry.primary = 1;
        entry.name[0] = '\0';
        config->startupWorldCount = 1;
    }
    const int32_t count = config->startupWorldCount < int32_t(ApplicationConfig::kStartupWorldCapacity)
                              ? config->startupWorldCount
                              : int32_t(ApplicationConfig::kStartupWorldCapacity);
    for (int32_t i = 0; i < count; ++i) {
        const ApplicationConfig::StartupWorld& entry = config->startupWorlds[i];
        ObjectID id = uint32_t(entry.objectID);
        if (id == 0) {
            if (entry.name[0] == '\0')
                continue;
            id = std::strstr(entry.name, "0x") ? ParseHexadecimalId(entry.name)
                                               : (bootstrap ? bootstrap->FindWorldId(entry.name) : 0);
            if (id == 0)
                continue;
        }
        HandleManager* handles = HandleManager::Get();
        HandleContainer* binding = handles ? handles->AcquireContainerBinding(id, nullptr) : nullptr;
        LoadWorldAsync(id, 0, &OnStartupWorldLoaded, 0, 0);
        if (binding)
            handles->ReleaseContainerBinding(binding);
    }
}

void LoadStartupMissions(ApplicationConfig* config) {
    SaveGameManager* saves = SaveGameManager::GetInstance();
    if (saves)
        saves->SetMissionHistoryDisabled(config->disablemissionhistory);
    GameBootstrap* bootstrap = GetGameBootstrap();
    ObjectID root = ResolveMissionText(bootstrap, config->missionroot);
    if (root == 0)
        root = bootstrap ? bootstrap->DefaultMissionRoot : GameBootstrap::kDefaultMissionRoot;
    const ObjectID test = ResolveMissionText(bootstrap, config->testmission);
    if (root == 0)
        return;
    MissionManager* missions = MissionManager::GetInstance();
    if (!missions)
        return;
    if (test != 0 && saves && saves->IsMissionHistoryDisabled()) {
        missions->LoadMissionRoot(root, 0);
        missions->AddPendingMission(test);
    } else {
        missions->LoadMissionRoot(root, test);
    }
}

namespace Init {

bool GameBootstrap::Run() {
    System::Profiler::Scope scope("::Engine::Init::GameBootstrap");
    if (!g_bootstrapHolder) {
        g_bootstrapHolder = System::Memory::NewObject<BindingHolder>(System::Memory::DefaultHeap);
        if (!g_bootstrapHolder || !g_bootstrapHolder->Bind(::GameBootstrap::kObjectID)) {
            std::fprintf(stderr, "Engine: no memory for the game bootstrap's holder\n");
            return false;
        }
    }
    Object* loaded = LoadAndWait(::GameBootstrap::kObjectID, ::GameBootstrap::kClassID);
    if (!loaded) {
        std::fprintf(stderr, "Engine: the data holds no game bootstrap (object %u)\n", ::GameBootstrap::kObjectID);
        return false;
    }
    g_bootstrapHolder->Attach(static_cast<ManagedObject*>(loaded));
    return true;
}

Object* GameBootstrap::Load(::ObjectID id, ClassID classID) {
    System::Profiler::Scope scope("::Engine::Init::GameBootstrap::Load");
    if (ObjectManager* objects = ObjectManager::Get())
        if (ManagedObject* existing = objects->FindObject(id))
            return existing;
    System::Profiler::Scope create("Create");
    const ClassDescriptor* descriptor = ::ClassManager::FindClass(classID);
    if (!descriptor || !descriptor->create) {
        std::fprintf(stderr, "Engine: start-up object %u names class 0x%08X, which is not registered\n", id, classID);
        return nullptr;
    }
    return descriptor->create(id, nullptr);
}

void GameBootstrap::Release() {
    if (!g_bootstrapHolder)
        return;
    g_bootstrapHolder->Release();
    System::Memory::DeleteObject(g_bootstrapHolder);
    g_bootstrapHolder = nullptr;
}

} // namespace Init
} // namespace Engine
