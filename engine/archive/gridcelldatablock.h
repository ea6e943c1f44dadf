#pragma once
// A block of grid-cell data that joins and leaves a world as the grid streams. The
// engine command queue runs its add and remove at the start of an engine frame.

#include "engine/object/managedobject.h"

#include <cstdint>

class RefCountedObject;
class World;

class GridCellDataBlock : public ManagedObject {
    KV_REFLECTED_CLASS(GridCellDataBlock)

public:
    GridCellDataBlock() = default;
    virtual void AddToWorld(World* world, RefCountedObject* payload, uint16_t value);
    virtual void RemoveFromWorld(World* world, uint16_t value);
};
