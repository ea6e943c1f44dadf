// Animation track references as content files hold them, read one after another
// through the engine's codec table until the stream ends, each released after.
#include "anim/animtrackcodec.h"
#include "kestle/file/binaryreadstream.h"
#include "kestle/memory/membootstrap.h"
#include "fuzz/fuzzmemory.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

AnimTrackCodecTable* g_table = nullptr;

void Stop() {
    delete g_table;
    System::Memory::BootstrapStop();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzMemory::StartOrAbort();
    g_table = new AnimTrackCodecTable();
    AnimTrackCodec::RegisterAll(g_table);
    std::atexit(Stop);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSource source(std::vector<uint8_t>(data, data + size));
    BinaryReadStream stream;
    stream.Attach(&source, source.Size());
    while (!stream.Failed() && stream.Remaining() > 0) {
        const uint8_t* track = g_table->ReadTrack(&stream);
        if (!track)
            break;
        g_table->ReleaseTrack(track);
    }
    return 0;
}
