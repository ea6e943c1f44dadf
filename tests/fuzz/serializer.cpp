// The tagged serializer's binary reader: one whole stream (header, the object,
// its prerequisites) read from memory into a new object, as a level or save is read.
#include "fuzz/fuzzframework.h"

#include "engine/object/object.h"
#include "engine/serialization/binaryserializerbackend.h"
#include "engine/serialization/memorystream.h"
#include "engine/serialization/objectserializer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzFramework::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX)
        return 0;
    MemoryStream* stream = MemoryStream::CreateReader(data, uint32_t(size), false);
    if (!stream)
        return 0;
    const std::unique_ptr<BinarySerializerBackend> backend(BinarySerializerBackend::Create(stream));
    if (!backend)
        return 0;
    Object* object = nullptr;
    {
        ObjectSerializer serializer(backend.get());
        serializer.BeginStream(nullptr);
        if (!serializer.Failed())
            serializer.SerializeObject(&object, nullptr);
        if (!serializer.Failed())
            serializer.EndStream();
    }
    Object::Delete(object);
    return 0;
}
