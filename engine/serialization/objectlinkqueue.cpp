#include "engine/serialization/objectlinkqueue.h"

#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/serialization/objectserializer.h"
#include "engine/serialization/serializerbackend.h"
#include "engine/serialization/serializerfilter.h"
#include "kestle/file/serializationstream.h"
#include "system/math/crc32.h"

#include <cstdio>

ObjectLinkQueue* ObjectLinkQueue::s_instance = nullptr;

namespace {

// The text the build stamp of written entries is the CRC-32 of.
constexpr const char* kBuildIdentification = "korvanth_f";

bool KindMatches(ManagedObject* object, ClassID expected) {
    if (!object || expected == 0)
        return true;
    if (object->GetClassID() == expected)
        return true;
    const ClassDescriptor* d = ClassManager::FindClass(expected);
    return d && object->IsKindOf(d);
}

} // namespace

ObjectLinkQueue* ObjectLinkQueue::Create() {
    if (!s_instance)
        s_instance = new ObjectLinkQueue();
    return s_instance;
}

void ObjectLinkQueue::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

ObjectLinkQueue::~ObjectLinkQueue() {
    while (m_top)
        DestroyTop();
}

void ObjectLinkQueue::DestroyTop() {
    LinkFrame* frame = m_top;
    m_top = frame->older;
    for (LinkLevel& level : frame->levels)
        Engine::Initializer::ResetTable(&level.initializers);
    delete frame;
}

bool ObjectLinkQueue::IsReadingFrame() const {
    return m_top && m_top->serializer && m_top->serializer->IsReading();
}

void ObjectLinkQueue::PushSerializer(ObjectSerializer* serializer) {
    auto* frame = new LinkFrame();
    if (!frame)
        return;
    for (LinkLevel& level : frame->levels)
        Engine::Initializer::InitTable(&level.initializers);
    frame->serializer = serializer;
    frame->older = m_top;
    m_top = frame;
}

void ObjectLinkQueue::PopSerializer() {
    if (!m_top)
        return;
    EndLevel(m_top, &m_top->levels[m_top->currentLevel]);
    Engine::Initializer::SetOverrideTable(nullptr);
    DestroyTop();
    if (m_top)
        Engine::Initializer::SetOverrideTable(&m_top->levels[m_top->currentLevel].initializers);
}

bool ObjectLinkQueue::LinkObject(int32_t kind, void* target, ManagedObject* object, ObjectID id, ClassID expectedClass) {
    if (kind != kLinkPointer && object && expectedClass != 0 && !KindMatches(object, expectedClass)) {
        switch (kind) {
        case kLinkCheckedPointer:
            if (target)
                *static_cast<void**>(target) = nullptr;
            break;
        case kLinkHandle:
            if (target)
                static_cast<Handle*>(target)->Release();
            break;
        case kLinkReference:
            if (target) {
                HandleManager* handles = HandleManager::Get();
                const bool was = handles ? handles->SetReleaseAtOnce(true) : false;
                static_cast<Reference*>(target)->Release();
                if (handles)
                    handles->SetReleaseAtOnce(was);
            }
            break;
        default: break;
        }
        return false;
    }
    if (kind == kLinkPointer || kind == kLinkCheckedPointer) {
        if (target)
            *static_cast<void**>(target) = object;
    } else if (kind == kLinkHandle || kind == kLinkReference) {
        if (HandleManager* handles = HandleManager::Get())
            handles->BindObjectByID(id, object);
    }
    return true;
}

void ObjectLinkQueue::QueueRequest(int32_t kind, ObjectID id, void* target, uint8_t flag, uint32_t word3,
                                   ClassID expectedClass, uint32_t word4, uint32_t propertyID, ObjectID referencingID,
                                   ClassID referencingClass) {
    if (!m_top)
        return;
    const bool reading = IsReadingFrame();
    if (!reading && m_top->serializer && m_top->serializer->GetMode() != 3 && id < kFirstQueuedWriteID)
        return;
    const ObjectID stored = ObjectManager::PersistentID(id);
    ObjectManager* objects = ObjectManager::Get();
    if (ManagedObject* referencing = (referencingID && objects) ? objects->FindObject(referencingID) : nullptr)
        referencingClass = referencing->GetClassID();
    if (reading) {
        if (stored == 0) {
            if ((kind == kLinkPointer || kind == kLinkCheckedPointer) && target)
                *static_cast<void**>(target) = nullptr;
            return;
        }
        if (ManagedObject* known = objects ? objects->FindObject(stored) : nullptr) {
            LinkObject(kind, target, known, stored, expectedClass);
            return;
        }
        if (kind == kLinkCheckedPointer && target)
            *static_cast<void**>(target) = nullptr;
        if (SerializerFilter* filter = m_top->serializer ? m_top->serializer->GetFilter() : nullptr)
            filter->OnQueued(stored);
    }
    LinkLevel& level = m_top->levels[m_top->currentLevel];
    const LinkRequest request{target, stored, expectedClass, word3, word4, propertyID, kind, referencingID,
                              referencingClass, flag};
    const uint32_t before = level.requests.GetSize();
    if (level.requests.PushBack(request) != before)
        ++m_top->requestsQueued;
}

void ObjectLinkQueue::QueuePointerRequest(int32_t kind, ObjectID id, void* target, uint8_t flag, uint32_t word3,
                                          ClassID expectedClass, uint32_t word4, uint32_t propertyID,
                                          ObjectID referencingID, ClassID referencingClass) {
    if (!m_top)
        return;
    ObjectManager* objects = ObjectManager::Get();
    if (ManagedObject* referencing = (referencingID && objects) ? objects->FindObject(referencingID) : nullptr)
        referencingClass = referencing->GetClassID();
    if (IsReadingFrame()) {
        const ObjectID stored = ObjectManager::PersistentID(id);
        if (stored == 0) {
            if ((kind == kLinkPointer || kind == kLinkCheckedPointer) && target)
                *static_cast<void**>(target) = nullptr;
            return;
        }
        if (ManagedObject* known = objects ? objects->FindObject(stored) : nullptr) {
            LinkObject(kind, target, known, stored, expectedClass);
            return;
        }
        if (kind == kLinkCheckedPointer && target)
            *static_cast<void**>(target) = nullptr;
    }
    LinkLevel& level = m_top->levels[m_top->currentLevel];
    level.lateLinks.PushBack(
        LinkRequest{target, id, expectedClass, word3, word4, propertyID, kind, referencingID, referencingClass, flag});
}

void ObjectLinkQueue::GetRequestCounts(uint32_t* requests, uint32_t* lateLinks) const {
    *requests = *lateLinks = 0;
    if (!m_top)
        return;
    const LinkLevel& level = m_top->levels[m_top->currentLevel];
    *requests = level.requests.GetSize();
    *lateLinks = level.lateLinks.GetSize();
}

LinkRequest* ObjectLinkQueue::FindRequestByTarget(const uint32_t startIndices[2], const void* target) {
    if (!m_top)
        return nullptr;
    LinkLevel& level = m_top->levels[m_top->currentLevel];
    for (uint32_t i = startIndices[1]; i < level.lateLinks.GetSize(); ++i)
        if (level.lateLinks[i].target == target)
            return &level.lateLinks[i];
    for (uint32_t i = startIndices[0]; i < level.requests.GetSize(); ++i)
        if (level.requests[i].target == target)
            return &level.requests[i];
    return nullptr;
}

void ObjectLinkQueue::RetargetRequests(const uint32_t startIndices[2], const void* from, size_t bytes, void* to) {
    if (!m_top || bytes == 0 || from == to)
        return;
    LinkLevel& level = m_top->levels[m_top->currentLevel];
    const auto first = reinterpret_cast<uintptr_t>(from);
    const auto follow = [&](LinkRequest& r) {
        const auto at = reinterpret_cast<uintptr_t>(r.target);
        if (r.target && at >= first && at - first < bytes)
            r.target = to ? static_cast<char*>(to) + (at - first) : nullptr;
    };
    for (uint32_t i = startIndices[1]; i < level.lateLinks.GetSize(); ++i)
        follow(level.lateLinks[i]);
    for (uint32_t i = startIndices[0]; i < level.requests.GetSize(); ++i)
        follow(level.requests[i]);
}

void ObjectLinkQueue::GetInitializerCounts(uint16_t counts[Engine::CallbackTable::kStages]) const {
    for (uint32_t i = 0; i < Engine::CallbackTable::kStages; ++i)
        counts[i] = m_top ? uint16_t(m_top->levels[m_top->currentLevel].initializers.lists[i].GetSize()) : 0;
}

void ObjectLinkQueue::AddObjectCallback(void* object, Engine::InitializerFunction function, Engine::Initializer* initializer,
                                        const uint16_t* cachedCounts) {
    if (m_top)
        Engine::Initializer::AddObjectCallback(&m_top->levels[m_top->currentLevel].initializers, initializer, object,
                                               function, 0, cachedCounts);
}

void ObjectLinkQueue::AddFunctionCallback(void* argument, Engine::InitializerFunction function, Engine::Initializer* initializer,
                                          const uint16_t* cachedCounts) {
    if (m_top)
        Engine::Initializer::AddFunctionCallback(&m_top->levels[m_top->currentLevel].initializers, initializer,
                                                 argument, function, 0, cachedCounts);
}

bool ObjectLinkQueue::QueuePrerequisite(ObjectID wanted, ObjectID needing) {
    LinkFrame* frame = m_top;
    const uint32_t deeper = frame->currentLevel + 1;
    if (deeper >= LinkFrame::kLevels) {
        ++m_refusedPrerequisites;
        std::fprintf(stderr, "ObjectLinkQueue: prerequisite %08x of %08x lies deeper than %u levels; refused\n",
                     wanted, needing, LinkFrame::kLevels);
        return false;
    }
    if (deeper >= frame->levelsInUse)
        frame->levelsInUse = deeper + 1;
    const LinkRequest request{nullptr, wanted, 0, needing, 0, 0, kLinkPointer, 0, 0, 0};
    frame->levels[deeper].requests.PushBack(request);
    ++frame->requestsQueued;
    return true;
}

void ObjectLinkQueue::EndLevel(LinkFrame* frame, LinkLevel* level) {
    const bool reading = frame->serializer && frame->serializer->IsReading();
    ObjectManager* objects = ObjectManager::Get();
    if (reading) {
        for (uint32_t i = 0; i < level->lateLinks.GetSize(); ++i) {
            const LinkRequest& link = level->lateLinks[i];
            if (!link.objectID && !link.target)
                continue;
            if (ManagedObject* object = objects ? objects->FindObject(link.objectID) : nullptr)
                LinkObject(link.kind, link.target, object, link.objectID, link.expectedClass);
        }
    }
    level->lateLinks.ForceSize(0);
    level->requests.ForceSize(0);
    level->cursor = 0;
    level->takenIndex = 0;
    level->scratch.ForceSize(0);
    if (reading) {
        Engine::Initializer* stage = nullptr;
        Engine::Initializer::RunTable(&level->initializers, &stage, 0);
        Engine::Initializer::ResetTable(&level->initializers);
    }
}

LinkRequest* ObjectLinkQueue::TakeNext(bool* levelEnded) {
    LinkFrame* frame = m_top;
    *levelEnded = false;
    LinkLevel* level = &frame->levels[frame->currentLevel];
    if (frame->currentLevel + 1 < frame->levelsInUse) {
        // Give back the request taken last: it is retried after its prerequisites.
        if (level->cursor > 0) {
            --level->cursor;
            --frame->requestsTaken;
        }
        ++frame->currentLevel;
        level = &frame->levels[frame->currentLevel];
    }
    if (level->cursor >= level->requests.GetSize()) {
        EndLevel(frame, level);
        if (frame->currentLevel != 0) {
            --frame->currentLevel;
            --frame->levelsInUse;
        }
        *levelEnded = true;
        level = &frame->levels[frame->currentLevel];
    }
    Engine::Initializer::SetOverrideTable(&level->initializers);
    if (level->cursor < level->requests.GetSize()) {
        level->takenIndex = level->cursor++;
        ++frame->requestsTaken;
        return &level->requests[level->takenIndex];
    }
    return nullptr;
}

void ObjectLinkQueue::ResetMember(const LinkRequest& request) {
    if (request.kind == kLinkPointer || request.kind == kLinkCheckedPointer) {
        if (request.target)
            *static_cast<void**>(request.target) = nullptr;
    } else if (request.kind == kLinkHandle || request.kind == kLinkReference) {
        if (HandleManager* handles = HandleManager::Get())
            handles->BindObjectByID(request.objectID, nullptr);
    }
}

void ObjectLinkQueue::Flush() {
    if (!m_top)
        return;
    LinkFrame* frame = m_top;
    ObjectSerializer* serializer = frame->serializer;
    SerializerBackend* backend = serializer->GetBackend();
    const bool reading = serializer->IsReading();
    const uint32_t buildStamp = Crc32::HashString(kBuildIdentification);
    ObjectManager* objects = ObjectManager::Get();
    m_busy = 1;
    for (;;) {
        bool levelEnded = false;
        LinkRequest* taken = TakeNext(&levelEnded);
        if (!taken) {
            if (frame->currentLevel == 0 && frame->levels[0].cursor >= frame->levels[0].requests.GetSize())
                break;
            continue;
        }
        const LinkRequest request = *taken;
        serializer->SetCurrentObjectID(request.objectID);
        if (reading) {
            ManagedObject* known = objects ? objects->FindObject(request.objectID) : nullptr;
            if (request.kind != kLinkInPlace && known) {
                LinkObject(request.kind, request.target, known, request.objectID, request.expectedClass);
                continue;
            }
            if (request.objectID == 0)
                continue;
            if (!backend->Reopen(nullptr, request.objectID)) {
                ResetMember(request);
                continue;
            }
            LoadInformation information;
            serializer->BeginStream(&information);
            if (serializer->Failed()) {
                ResetMember(request);
                continue;
            }
            if (request.kind == kLinkInPlace) {
                Object* object = nullptr;
                serializer->SerializeObject(&object, &information);
                if (serializer->Failed() && object && object != known) {
                    // A half-read object must not stay registered under its id.
                    Object::Delete(object);
                    object = nullptr;
                }
                if (request.target)
                    *static_cast<Object**>(request.target) = object;
                continue;
            }
            if (!levelEnded) {
                bool queued = false;
                bool refused = false;
                for (uint32_t i = 0; i < serializer->GetPrerequisiteCount(); ++i) {
                    const ObjectID wanted = serializer->GetPrerequisite(i);
                    if (wanted == request.objectID || (objects && objects->FindObject(wanted)))
                        continue;
                    if (QueuePrerequisite(wanted, request.objectID))
                        queued = true;
                    else
                        refused = true;
                }
                if (refused) {
                    ResetMember(request);
                    continue;
                }
                if (queued)
                    continue;
            }
            Object* object = nullptr;
            serializer->SerializeObject(&object, &information);
            auto* managed = static_cast<ManagedObject*>(object);
            if (object && serializer->Failed()) {
                // A half-read object must not stay registered under its id, where a
                // later load would take it for a whole one.
                Object::Delete(object);
                ResetMember(request);
                continue;
            }
            if (!object) {
                ResetMember(request);
                continue;
            }
            if (!KindMatches(managed, request.expectedClass)) {
                ResetMember(request);
                continue;
            }
            LinkObject(request.kind, request.target, managed, request.objectID, request.expectedClass);
            if (HandleManager* handles = HandleManager::Get())
                handles->BindObjectByID(request.objectID, managed);
        } else {
            ManagedObject* object = objects ? objects->FindObject(request.objectID) : nullptr;
            if (!object)
                continue;
            StreamEntryHeader header;
            if (serializer->GetMode() != 3) {
                StreamDescription record{};
                record.size = request.objectID;
                backend->StreamOp2(&record);
                header.entryInfo[0] = record.size;
            }
            header.folder = "";
            header.name = "";
            header.classID = object->GetClassID();
            header.buildStamp = buildStamp;
            backend->Reopen(&header, request.objectID);
            Object* root = object;
            serializer->SetCurrentObject(object);
            LoadInformation information;
            serializer->BeginStream(&information);
            serializer->SerializeObject(&root, &information);
            serializer->EndStream();
        }
    }
    EndLevel(frame, &frame->levels[frame->currentLevel]);
    Engine::Initializer::SetOverrideTable(nullptr);
    backend->CloseStream();
    m_busy = 0;
    DestroyTop();
    if (m_top)
        Engine::Initializer::SetOverrideTable(&m_top->levels[m_top->currentLevel].initializers);
    if (HandleManager* handles = HandleManager::Get())
        handles->CommitPendingBindings();
}
