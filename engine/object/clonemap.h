#pragma once
// Copies of shared objects for a group of users: each source object is cloned
// once and the copy reused, so code that must not change a shared object
// works on a private copy. The map holds one object binding on every source
// and copy until it is cleared.

#include "engine/object/handlecontainer.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class ManagedObject;
class Object;

class CloneMap {
public:
    struct ClonePair {
        HandleContainer* source;
        HandleContainer* copy;
    };

    CloneMap() = default;
    ~CloneMap() { Clear(); }
    CloneMap(const CloneMap&) = delete;
    CloneMap& operator=(const CloneMap&) = delete;

    // A new binding on the copy of the object (the caller releases it); the
    // null container's binding when the object is null or cannot be cloned.
    HandleContainer* FindOrClone(ManagedObject* object);
    // Copies the pair in: each binding + 1.
    void Add(const ClonePair& pair);
    // Releases both bindings of every pair; the storage stays.
    void Clear();

    uint32_t GetSize() const { return m_pairs.GetSize(); }
    const ClonePair& operator[](uint32_t i) const { return m_pairs[i]; }

    // The object of a binding as the map sees it: null while not published.
    static ManagedObject* BoundObject(const HandleContainer* container);

private:
    SmallArray<ClonePair> m_pairs;
};

// Points every reference to target held by the object, or by the objects it
// owns, at the replacement. Only members whose class lies under the base
// class (or, when that class is unknown, is it) are replaced.
void ReplaceReferences(void* object, ClassID classID, ManagedObject* target, ManagedObject* replacement,
                       ClassID baseClassID);
