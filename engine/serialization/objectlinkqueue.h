#pragma once
// The one process-wide queue of link and save requests of the tagged serializer.
// Reading, it links members to objects already known, loads missing objects
// through the serializer's back-end in dependency order (one level per
// prerequisite depth) and links them; writing, it writes every referenced object
// in turn. One frame of levels per serializer that is pushed. Callers of whole
// loads and saves hold the queue's lock around their use of it.

#include "engine/object/initializer.h"
#include "engine/object/propertytype.h"
#include "kestle/containers/bigarray.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/thread/criticalsection.h"

#include <cstddef>
#include <cstdint>

class ManagedObject;
class Object;
class ObjectSerializer;

enum LinkKind : int32_t {
    kLinkPointer = 0,
    kLinkCheckedPointer = 1,
    kLinkHandle = 2,
    kLinkReference = 3,
    kLinkInPlace = 4,
};

struct LinkRequest {
    void* target;
    ObjectID objectID;
    ClassID expectedClass;
    uint32_t word3;
    uint32_t word4;
    uint32_t propertyID;
    int32_t kind;
    ObjectID referencingID;
    ClassID referencingClass;
    uint8_t flag;
};

struct LinkLevel {
    BigArray<LinkRequest> requests;
    BigArray<LinkRequest> lateLinks;
    uint32_t cursor = 0;
    Engine::CallbackTable initializers;
    BigArray<void*> scratch;
    uint32_t takenIndex = 0;
};

struct LinkFrame {
    KESTLE_MEMORY_OPERATORS

    static constexpr uint32_t kLevels = 16;
    LinkFrame* older = nullptr;
    ObjectSerializer* serializer = nullptr;
    LinkLevel levels[kLevels];
    uint32_t currentLevel = 0;
    uint32_t levelsInUse = 1;
    uint32_t requestsQueued = 0;
    uint32_t requestsTaken = 0;
};

class ObjectLinkQueue {
public:
    KESTLE_MEMORY_OPERATORS

    // Written objects below this id are never queued for writing.
    static constexpr ObjectID kFirstQueuedWriteID = 2048;

    static ObjectLinkQueue* Get() { return s_instance; }
    static ObjectLinkQueue* Create();
    static void Destroy();

    Kestle::CriticalSection& GetLock() { return m_lock; }
    bool IsBusy() const { return m_busy != 0; }
    LinkFrame* GetTopFrame() const { return m_top; }

    void PushSerializer(ObjectSerializer* serializer);
    void PopSerializer();
    void QueueRequest(int32_t kind, ObjectID id, void* target, uint8_t flag, uint32_t word3, ClassID expectedClass,
                      uint32_t word4, uint32_t propertyID, ObjectID referencingID, ClassID referencingClass);
    void QueuePointerRequest(int32_t kind, ObjectID id, void* target, uint8_t flag, uint32_t word3,
                             ClassID expectedClass, uint32_t word4, uint32_t propertyID, ObjectID referencingID,
                             ClassID referencingClass);
    void Flush();
    static bool LinkObject(int32_t kind, void* target, ManagedObject* object, ObjectID id, ClassID expectedClass);
    void GetRequestCounts(uint32_t* requests, uint32_t* lateLinks) const;
    LinkRequest* FindRequestByTarget(const uint32_t startIndices[2], const void* target);
    // Requests of the current level queued since startIndices whose target lies in
    // [from, from + bytes) follow those bytes to `to`, or lose their target when
    // `to` is null (the memory they named is going away).
    void RetargetRequests(const uint32_t startIndices[2], const void* from, size_t bytes, void* to);
    void GetInitializerCounts(uint16_t counts[Engine::CallbackTable::kStages]) const;
    void AddObjectCallback(void* object, Engine::InitializerFunction function, Engine::Initializer* initializer,
                           const uint16_t* cachedCounts);
    void AddFunctionCallback(void* argument, Engine::InitializerFunction function, Engine::Initializer* initializer,
                             const uint16_t* cachedCounts);
    // Prerequisites that could not be queued (deeper than the frame's levels).
    uint32_t GetRefusedPrerequisiteCount() const { return m_refusedPrerequisites; }

private:
    ObjectLinkQueue() = default;
    ~ObjectLinkQueue();

    bool IsReadingFrame() const;
    // False when the prerequisite would need a level beyond the last.
    bool QueuePrerequisite(ObjectID wanted, ObjectID needing);
    LinkRequest* TakeNext(bool* levelEnded);
    void EndLevel(LinkFrame* frame, LinkLevel* level);
    static void ResetMember(const LinkRequest& request);
    void DestroyTop();

    static ObjectLinkQueue* s_instance;
    uint8_t m_busy = 0;
    LinkFrame* m_top = nullptr;
    Kestle::CriticalSection m_lock;
    uint32_t m_refusedPrerequisites = 0;
};
