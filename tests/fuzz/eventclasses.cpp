// Engine event classes loaded from fast-load bytes: any input is read or
// refused, never a crash or a leak.
#include "engine/event/eventclasses.h"
#include "engine/event/event.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "engine/world/worldclasses.h"
#include "kestle/memory/membootstrap.h"
#include "support/bytesource.h"

#include "fuzz/fuzzobjectmodel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
// The classes a load may name, picked by the first byte.
constexpr const char* kEventFuzzClasses[] = {
    "EngineLoadWorldEvent", "EngineLoadWorldEventSeed", "PrePauseEvent", "UIMissionFailedEvent",
    "UIMissionFailedBoxClosedEvent", "NewsEvent", "UIAudioEvent", "UIVideoEvent", "TeleportEvent",
    "ReferencingConstraintEvent", "ReferencingSpecification", "WorldEntityAddedEvent", "WorldAreaLoadingEvent",
    "LogEvent", "LogActionMonitorEvent", "UIShowMissionActivatorMenuEvent",
};

bool StartOnce() {
    return FuzzObjectModel::StartOnce([] {
        Engine::RegisterWorldClasses();
        EventClasses::RegisterEngineEventClasses();
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || !StartOnce())
        return 0;
    const char* name = kEventFuzzClasses[data[0] % (sizeof(kEventFuzzClasses) / sizeof(kEventFuzzClasses[0]))];
    const ClassDescriptor* descriptor = ClassManager::FindClass(Crc32::HashString(name));
    if (!descriptor || !descriptor->create)
        return 0;
    Object* object = descriptor->create(0, nullptr);
    ByteSource source(std::vector<uint8_t>(data + 1, data + size));
    BinaryStream stream;
    DataLoader::Context context;
    stream.Attach(&source, source.Size());
    stream.SetLoaderContext(&context);
    object->LoadBinary(&stream);
    Object::Delete(object);
    if (LoadedObjectMap* map = LoadedObjectMap::Get())
        map->Clear();
    return 0;
}
