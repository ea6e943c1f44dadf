#include "engine/persistence/instancingcontext.h"

#include "engine/object/handlecontainer.h"

Handle InstancingContext::Instance(ManagedObject* source) {
    if (!source)
        return Handle();
    HandleContainer* copy = m_map.FindOrClone(source);
    Handle instance(copy);
    HandleValue::ReleaseBinding(copy);
    return instance;
}
