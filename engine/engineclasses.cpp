#include "engine/engineclasses.h"

#include "anim/animtrackvalue.h"
#include "app/bootstrap.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/genericobject.h"
#include "engine/logic/logicclasses.h"
#include "engine/object/metadataitem.h"
#include "engine/statechart/statechartdesc.h"

namespace Engine {

void RegisterEngineClasses() {
    GenericObject::RegisterClass();
    DynamicPropertiesSet::RegisterClass();
    MetaDataItem::RegisterClass();
    Statecharts::RegisterClasses();
    Bootstrap::RegisterClass();
    RegisterAnimTrackValueClasses();
    RegisterLogicClasses();
}

} // namespace Engine
