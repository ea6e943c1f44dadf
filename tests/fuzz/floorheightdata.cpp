// A world's floor-height record as the world's binary load reads it: counted sample
// bytes, counted words and the fixed tail. A bad record must fail and change nothing.
#include "engine/world/floorheightdata.h"
#include "kestle/file/binaryreadstream.h"
#include "fuzz/fuzzmemory.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzMemory::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSource source(std::vector<uint8_t>(data, data + size));
    BinaryReadStream stream;
    if (!stream.Attach(&source, source.Size()))
        return 0;
    FloorHeightData floor;
    const uint32_t before = floor.word;
    if (!floor.LoadBinary(&stream) && floor.word != before)
        std::abort(); // a failed load changed the object
    return 0;
}
