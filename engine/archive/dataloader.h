#pragma once
// The data loader's services: load by key, write-out of a file description, and
// the compressed-block test and inflate for keyed streams (data comes from a
// key -> bytes source filled by whoever holds it: the archive layer, or tests;
// inflating is refused until the block format is built, so a compressed block
// fails to load and says so); and for the binary readers a load context that
// keeps the link requests of one load (resolved through the object manager or
// the loaded-object map once every object of the request is read), the objects
// it is asked to load, and the load's own table of local objects.

#include "engine/object/judylarray.h"
#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"
#include "kestle/file/binaryloadcontext.h"
#include "kestle/memory/memallochelper.h"

#include <cstdint>
#include <map>
#include <vector>

struct StreamDescription;
class DataLoaderStream;
class LoadedObjectMap;
class Object;
class ObjectManager;

class DataLoader {
public:
    KESTLE_MEMORY_OPERATORS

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
    static int32_t LinkObjectID(void** field, ObjectID id, LinkList* list, ObjectManager* objects, bool force);
    static int32_t LinkLoadedObjectID(void** field, ObjectID id, LinkList* list, const LoadedObjectMap* map,
                                      bool force);

    class Context : public BinaryLoadContext {
    public:
        bool RegisterObject(uint32_t id, void* object) override;
        bool EnterLoadedObject(uint32_t id, void* object, LoadBlockAllocator* allocator) override;
        bool LoadObjectBody(void* object, BinaryReadStream& stream) override;

        void* FindLocalObject(ObjectID id) const { return reinterpret_cast<void*>(m_local.Get(id)); }
        bool RequestObject(ObjectID id, ClassID classID, uint8_t loadMode);
        // Resolves every queued link that can be resolved now; the rest stay queued.
        uint32_t ResolveLinks();

        // What the loading thread was asked for: its three request words and mode.
        uint32_t requestWords[3] = {0, 0, 0};
        uint8_t requestMode = 0;
        struct LoadInformation* information = nullptr;

        LinkList objectLinks;  // through the object manager
        LinkList loadedLinks;  // through the loaded-object map
        SmallArray<ObjectRequest> requests;
        // The stream the requested bodies are read through, and what was read.
        DataLoaderStream* stream = nullptr;
        SmallArray<Object*> loaded;

    private:
        Engine::JudyLArray m_local;
    };

    // Magic words of a compressed block at byte offsets 4 and 8.
    static constexpr uint32_t kCompressedMagic1 = 0x57FBAA33u;
    static constexpr uint32_t kCompressedMagic2 = 0x1004FA99u;

    // The process-wide loader, created and destroyed by start-up code.
    static DataLoader* Get() { return s_instance; }
    static DataLoader* Create();
    static void Destroy();

    // Puts bytes under a key (replacing what was there); false when memory is short.
    bool SetData(uint32_t key, const void* bytes, uint32_t size);
    void RemoveData(uint32_t key);

    // A copy of the bytes of the key in a block of the memory interface; whether
    // the caller owns (and frees) it is CallerOwnsLoaded. False when the key has no data.
    bool Load(uint32_t key, uint8_t** buffer, uint32_t* size);
    bool CallerOwnsLoaded() const { return true; }

    // Takes a written file's description; the last one is kept.
    void WriteOut(const StreamDescription& description);
    uint32_t GetWriteOutCount() const { return m_writeOuts; }
    const char* GetLastWriteOutName() const { return m_lastName; }

    // Load groups (ids from 1): what is opened counts until it is closed.
    int32_t OpenGroup(const char* name, int32_t argument, int32_t flag, bool objectManagement);
    void CloseGroup(int32_t id);
    uint32_t GetOpenGroupCount() const { return m_openGroups; }
    bool HoldsData(uint32_t key) const { return m_data.count(key) != 0; }

    // Objects in the binary fast-load form: the key's bytes are the body of an
    // object of the class given here, which the loader creates by class id.
    bool SetObjectData(ObjectID id, ClassID classID, const void* body, uint32_t size);
    bool HoldsObject(ObjectID id) const { return m_classes.count(id) != 0; }
    // 0 when the id holds no fast-load object.
    ClassID GetObjectClass(ObjectID id) const;
    // Forgets every key, object class and group (start-up and tests).
    void Clear();

    // Told the id of every object a request has read; cleared when the start-up
    // loading is over. Null: nobody listens.
    using LoadProgressListener = void (*)(ObjectID id, void* user);
    void SetLoadProgressListener(LoadProgressListener listener, void* user) {
        m_progressListener = listener;
        m_progressUser = user;
    }
    void NotifyLoaded(ObjectID id) const {
        if (m_progressListener)
            m_progressListener(id, m_progressUser);
    }

    static bool IsCompressedBlock(const void* buffer, uint32_t size);
    // Bytes consumed; 0 (nothing allocated) when the block cannot be inflated.
    uint32_t InflateCompressedBlock(const void* buffer, uint32_t size, uint8_t** out, uint32_t* outSize);

private:
    DataLoader() = default;
    ~DataLoader() = default;

    static DataLoader* s_instance;
    std::map<uint32_t, std::vector<uint8_t>> m_data;
    std::map<ObjectID, ClassID> m_classes;
    LoadProgressListener m_progressListener = nullptr;
    void* m_progressUser = nullptr;
    uint32_t m_writeOuts = 0;
    int32_t m_nextGroup = 0;
    uint32_t m_openGroups = 0;
    char m_lastName[256] = {};
};
