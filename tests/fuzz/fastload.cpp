// Fast load of one object as the data loader reads a request's root object: a
// registration flag, id, class id and the body, then the links it queued.
#include "fuzz/fuzzframework.h"

#include "engine/archive/dataloader.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/object/objecttestclasses.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Above the index of every class the target registers.
constexpr uint32_t kFastLoadFuzzClassSlots = 1024;

uint32_t SumOfFastLoadFuzzCounts(const uint32_t* counts) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kFastLoadFuzzClassSlots; ++i)
        sum += counts[i];
    return sum;
}

// Nothing an input read may outlive it, loaded or not: no instance of the
// counted classes, nothing registered by id, no container holding an object.
void CheckNothingOutlivesTheInput() {
    HandleManager::Get()->FlushAll();
    static uint32_t counts[kFastLoadFuzzClassSlots];
    ObjectManager::Get()->CountObjectsByClass(counts, kFastLoadFuzzClassSlots);
    const uint32_t registered = SumOfFastLoadFuzzCounts(counts) + ObjectManager::Get()->GetNewObjectCount();
    HandleManager::Get()->CountLiveObjectsByClass(counts, kFastLoadFuzzClassSlots);
    const uint32_t bound = SumOfFastLoadFuzzCounts(counts);
    const int32_t holders = Holder::s_live.load();
    const int32_t leaves = Leaf::s_live.load();
    const int32_t dogs = Dog::s_live.load();
    if (registered || bound || holders || leaves || dogs) {
        std::fprintf(stderr,
                     "fastload: objects outlived the input: %u registered, %u bound, %d holders, %d leaves, "
                     "%d dogs\n",
                     registered, bound, holders, leaves, dogs);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzFramework::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSource source(std::vector<uint8_t>(data, data + size));
    // A registered root is held by its id, as the request that asked for it holds it.
    Reference request;
    uint32_t id = 0;
    if (size >= 5 && data[0] != 0)
        std::memcpy(&id, data + 1, sizeof id);
    if (id != 0)
        request.Acquire(id, nullptr);
    ManagedObject* root = nullptr;
    {
        DataLoader::Context context;
        BinaryStream stream;
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
        stream.ReadEmbeddedObject(&root);
    }
    // Dropping the request destroys a root bound to it; any other root is deleted here.
    const bool held = root && request.GetRaw() == root;
    request.Release();
    if (!held)
        Object::Delete(root);
    LoadedObjectMap::Get()->Clear();
    CheckNothingOutlivesTheInput();
    return 0;
}
