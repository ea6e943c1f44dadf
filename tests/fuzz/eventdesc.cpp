// Event descriptions read from fast-load bytes: any input is read or refused, never a crash or a leak.
#include "engine/event/event.h"
#include "engine/event/eventdesc.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "kestle/memory/membootstrap.h"
#include "support/bytesource.h"

#include "fuzz/fuzzobjectmodel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
bool StartOnce() {
    return FuzzObjectModel::StartOnce([] {
        Event::RegisterClass();
        EventDescLinkData::RegisterClass();
        EventDesc::RegisterClass();
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartOnce())
        return 0;
    ByteSource source(std::vector<uint8_t>(data, data + size));
    BinaryStream stream;
    DataLoader::Context context;
    stream.Attach(&source, source.Size());
    stream.SetLoaderContext(&context);
    {
        EventDesc description;
        description.LoadBinary(&stream);
    }
    if (LoadedObjectMap* map = LoadedObjectMap::Get())
        map->Clear();
    return 0;
}
