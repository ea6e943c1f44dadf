#include "engine/engineclasses.h"

#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/genericobject.h"
#include "engine/object/metadataitem.h"

namespace Engine {

void RegisterEngineClasses() {
    GenericObject::RegisterClass();
    DynamicPropertiesSet::RegisterClass();
    MetaDataItem::RegisterClass();
}

} // namespace Engine
