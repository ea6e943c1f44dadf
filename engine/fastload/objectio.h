#pragma once
// Whole-object saves and loads through the tagged serializer: into and out of
// memory buffers (save games) and by object id through the data loader (the
// bootstrap and game code). Each holds the link queue's lock for its whole run.

#include "engine/object/propertytype.h"
#include "kestle/containers/bigarray.h"

#include <cstdint>

class Object;
struct LoadInformation;

namespace ObjectIO {

// Ids of pointers and references are stored, no request is queued; false when
// the save failed (the output is then left empty).
bool SaveObjectToStream(Object* root, BigArray<uint8_t>* output, LoadInformation* information);
// Null when no object could be read.
Object* LoadObjectFromBuffer(const void* data, uint32_t size);
// Null when the data loader holds no data for the id or nothing was read.
Object* LoadObjectByID(ObjectID id, bool followLinks);
void LoadObjects(const ObjectID* ids, uint32_t count, bool followLinks);

} // namespace ObjectIO
