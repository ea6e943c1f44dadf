#include "engine/engineclasses.h"

#include "engine/dynamicpropertiesset.h"
#include "engine/genericobject.h"
#include "engine/metadataitem.h"

namespace Engine {

void RegisterEngineClasses() {
    GenericObject::RegisterClass();
    DynamicPropertiesSet::RegisterClass();
    MetaDataItem::RegisterClass();
}

} // namespace Engine
