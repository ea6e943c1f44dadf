// Name-change messages of the tool link as a peer would send them: an object id
// and a name, read into a message object.
#include "app/drevikevent.h"
#include "kestle/file/binaryreadstream.h"
#include "kestle/memory/membootstrap.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!System::Memory::BootstrapStart()) {
        std::fprintf(stderr, "fuzz: the framework did not start\n");
        std::abort();
    }
    std::atexit([] { System::Memory::BootstrapStop(); });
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
