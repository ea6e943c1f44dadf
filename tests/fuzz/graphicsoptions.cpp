// The graphics settings record as its fast-load reads it: 28 fixed values. A body that
// ends early must fail and change nothing.
#include "app/graphicsoptions.h"
#include "fuzz/fuzzmemory.h"
#include "kestle/file/binaryreadstream.h"
#include "support/bytesource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
GraphicsOptions* g_fuzzGraphicsDefaults = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzMemory::Start();
    // Settings folders that cannot be made: the record names no file and writes none.
    setenv("XDG_CONFIG_HOME", "/proc/self/kv-no-settings", 1);
    setenv("XDG_CONFIG_DIRS", "/proc/self/kv-no-settings", 1);
    g_fuzzGraphicsDefaults = new GraphicsOptions;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteSource source(std::vector<uint8_t>(data, data + size));
    BinaryReadStream stream;
    if (!stream.Attach(&source, source.Size()))
        return 0;
    GraphicsOptions options(*g_fuzzGraphicsDefaults);
    const GraphicsOptions before(options);
    if (!options.LoadBinary(&stream)) {
        for (const PropertyDescriptor& p : GraphicsOptions::s_properties) {
            const size_t bytes = p.GetType() == kTypeBool ? 1 : 4;
            if (std::memcmp(reinterpret_cast<const char*>(&options) + p.GetByteOffset(),
                            reinterpret_cast<const char*>(&before) + p.GetByteOffset(), bytes) != 0)
                std::abort(); // a failed load changed the record
        }
        return 0;
    }
    // Whatever was loaded, applying it to the headless device stays in bounds.
    options.SetTextureQuality(options.TextureQuality);
    Graphic::ApplyGraphicsSettings(&options);
    return 0;
}
