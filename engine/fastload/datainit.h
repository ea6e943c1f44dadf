#pragma once
// The data loader pass: reads every object a load context was asked for, then its
// link requests, the persistent values and the handle bindings of the load.

class Object;

#include "engine/archive/dataloader.h"

namespace Data {

// Each request is served once: an object already registered under the id is kept;
// an object held in fast-load form is created by its class id and its body read
// through the context's stream; other held data goes through the tagged reader;
// an id the loader holds nothing for completes with no object. A body that cannot
// be read, or a class that is not registered, is reported and leaves nothing
// registered under the id. The objects read are in the context's loaded list;
// the result is the object of the first request, or null.
Object* Init(DataLoader::Context* context);

} // namespace Data
