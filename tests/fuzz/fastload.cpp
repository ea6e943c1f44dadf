// Fast load of one object as the data loader reads a request's root object: a
// registration flag, id, class id and the body, then the links it queued.
#include "fuzz/fuzzframework.h"

#include "engine/archive/dataloader.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
    return 0;
}
