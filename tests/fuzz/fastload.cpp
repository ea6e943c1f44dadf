// Fast load of one object as the data loader reads a request's root object: a
// registration flag, id, class id and the body, then the links it queued.
#include "fuzz/fuzzframework.h"

#include "engine/archive/dataloader.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/managedobject.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzFramework::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSource source(std::vector<uint8_t>(data, data + size));
    ManagedObject* root = nullptr;
    {
        DataLoader::Context context;
        BinaryStream stream;
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
        stream.ReadEmbeddedObject(&root);
    }
    Object::Delete(root);
    LoadedObjectMap::Get()->Clear();
    return 0;
}
