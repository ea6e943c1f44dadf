#include "engine/archive/dataloader.h"
#include "engine/fastload/datainit.h"
#include "engine/fastload/dataloaderstream.h"
#include "engine/fastload/loading.h"
#include "engine/object/object.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/profiler.h"
#include "system/loading/loading.h"

#include <atomic>

void Loading::BeginHeapUse() { System::Memory::BeginLoad(); }
void Loading::EndHeapUse() { System::Memory::EndLoad(); }

Object* Engine::Loading(ObjectID id, uint32_t request0, uint32_t request1, uint32_t request2,
                        LoadInformation* information, uint8_t mode) {
    System::Profiler::Scope scope("::Engine::Loading");
    ::Loading::BeginHeapUse();
    Object* loaded = nullptr;
    {
        DataLoaderStream stream;
        DataLoader::Context context;
        context.stream = &stream;
        context.requestWords[0] = request0;
        context.requestWords[1] = request1;
        context.requestWords[2] = request2;
        context.requestMode = mode;
        context.information = information;
        if (context.RequestObject(id, 0, 0))
            loaded = Data::Init(&context);
    }
    ::Loading::EndHeapUse();
    return loaded;
}

namespace {

struct LoadRecord {
    ObjectID id;
    ClassID classID;
    Engine::LoadCompletion completion;
    void* user;
    Object* result;
};

void RunLoadRecord(void* user) {
    auto* record = static_cast<LoadRecord*>(user);
    record->result = Engine::Loading(record->id, 0, 0, 0, nullptr, 0);
    if (record->result && record->classID != 0 && !record->result->IsKindOfID(record->classID))
        record->result = nullptr;
    if (record->completion)
        record->completion(record->result, record->user);
}

void RunQueuedLoadRecord(void* user) {
    RunLoadRecord(user);
    delete static_cast<LoadRecord*>(user);
}

} // namespace

Object* Engine::LoadAndWait(ObjectID id, ClassID classID) {
    LoadRecord record{id, classID, nullptr, nullptr, nullptr};
    if (LoadingThread* thread = LoadingControl::GetThread())
        thread->LoadAndWait(&RunLoadRecord, &record);
    else
        RunLoadRecord(&record);
    return record.result;
}

bool Engine::QueueLoad(ObjectID id, ClassID classID, LoadCompletion completion, void* user) {
    auto* record = new (std::nothrow) LoadRecord{id, classID, completion, user, nullptr};
    if (!record)
        return false;
    LoadingThread* thread = LoadingControl::GetThread();
    if (!thread) {
        RunQueuedLoadRecord(record);
        return true;
    }
    if (!thread->QueueRequest(&RunQueuedLoadRecord, record, 0)) {
        delete record;
        return false;
    }
    return true;
}
