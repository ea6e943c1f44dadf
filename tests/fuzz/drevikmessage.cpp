// Name-change messages of the tool link as a peer would send them: an object id
// and a name, read into a message object.
#include "app/drevikevent.h"
#include "kestle/file/binaryreadstream.h"
#include "fuzz/fuzzmemory.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzMemory::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSource source(std::vector<uint8_t>(data, data + size));
    BinaryReadStream stream;
    stream.Attach(&source, source.Size());
    DrevikNameChangedEvent event;
    event.LoadBinary(&stream);
    return 0;
}
