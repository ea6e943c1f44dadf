#pragma once
// A component of the universe (the object that outlives every world): the universe
// sorts its components by order at start-up and attaches itself to each live one.

#include "engine/object/managedobject.h"

#include <cstdint>

class Universe;

class UniverseComponent : public ManagedObject {
    KV_REFLECTED_CLASS(UniverseComponent)

public:
    UniverseComponent() = default;
    ~UniverseComponent() override = default;

    // Lower orders come first.
    virtual int32_t GetOrder() const { return 0; }
    virtual void Attach(Universe* universe) { m_universe = universe; }
    Universe* GetUniverse() const { return m_universe; }

private:
    Universe* m_universe = nullptr;
};
