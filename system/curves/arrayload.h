#pragma once
// Shared steps of the trajectory classes' fast-load records.

#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

namespace CurvesLoad {

// Largest element count a stored array may claim.
constexpr uint32_t kMaxStoredCount = SmallArray<void>::kMaxElements;

// Reads an int32 element count; fails the stream when it is negative, beyond
// what an array holds, or beyond the bytes left (each element takes at least
// minimumBytes).
inline bool ReadCount(BinaryStream* stream, uint32_t minimumBytes, uint32_t* count) {
    int32_t n = 0;
    if (!stream->ReadValue(n))
        return false;
    if (n < 0 || uint32_t(n) > kMaxStoredCount || uint64_t(n) * minimumBytes > stream->Remaining()) {
        stream->MarkFailed();
        return false;
    }
    *count = uint32_t(n);
    return true;
}

// Sizes the (emptied) array to n copies of empty. The storage comes from the
// stream's load block when it has one and the member may use it (then the array
// does not own it), else from the default heap.
template <typename T>
bool SizeArray(BinaryStream* stream, SmallArray<T>* array, uint32_t n, uint32_t propertyFlags, const T& empty) {
    array->DestroyAll();
    if (n == 0)
        return true;
    Engine::LoadBlockAllocator* block = stream->GetLoadBlock();
    if (block && !(propertyFlags & (PropertyDescriptor::kNotFromBlock | PropertyDescriptor::kNotFromBlockBinary))) {
        if (void* storage = block->AllocateClass(alignof(T) >= 8 ? 8 : alignof(T), n * uint32_t(sizeof(T))))
            array->SetStorage(storage, 0, n, false, true);
    }
    if (!array->ResizeCopyConstruct(n, empty)) {
        stream->MarkFailed();
        return false;
    }
    return true;
}

// An int32 object id, then the embedded object's body; a non-zero id is entered
// in the global loaded-object map.
inline bool ReadIdAndBody(BinaryStream* stream, const ClassDescriptor* descriptor, void* object) {
    uint32_t id = 0;
    if (!stream->ReadValue(id) || !stream->LoadBody(descriptor, object))
        return false;
    if (id != 0) {
        LoadedObjectMap* map = LoadedObjectMap::Get();
        if (!map || !map->Enter(id, object)) {
            stream->MarkFailed();
            return false;
        }
    }
    return true;
}

} // namespace CurvesLoad
