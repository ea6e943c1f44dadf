#include "engine/archive/gridcelldatablock.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor GridCellDataBlock::s_classDescriptor =
    Engine::DescribeClass<GridCellDataBlock>("GridCellDataBlock", ManagedObject::kClassID);

void GridCellDataBlock::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void GridCellDataBlock::AddToWorld(World*, RefCountedObject*, uint16_t) {}
void GridCellDataBlock::RemoveFromWorld(World*, uint16_t) {}
