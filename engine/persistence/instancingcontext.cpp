#include "engine/persistence/instancingcontext.h"

#include "engine/object/handlecontainer.h"
#include "engine/object/initializer.h"
#include "engine/object/managedobject.h"

InstancingContext::~InstancingContext() {
    for (const Pair& pair : m_pairs) {
        HandleValue::ReleaseReference(pair.copy);
        HandleValue::ReleaseReference(pair.source);
    }
}

Handle InstancingContext::Instance(ManagedObject* source) {
    if (!source)
        return Handle();
    const Handle sourceHandle(source);
    for (const Pair& pair : m_pairs)
        if (pair.source == sourceHandle.GetContainer())
            return Handle(pair.copy);

    ManagedObject* copy = nullptr;
    if (Engine::Initializer::PushContext(0, 0)) {
        copy = static_cast<ManagedObject*>(source->Clone(nullptr));
        Engine::Initializer::PopContext();
    }
    if (!copy)
        return Handle();
    Handle copyHandle(copy);
    copyHandle.GetContainer()->SetBits(HandleContainer::kInstanceCopy);
    HandleValue::AddReference(copyHandle.GetContainer());
    HandleValue::AddReference(sourceHandle.GetContainer());
    if (m_pairs.PushBack(Pair{sourceHandle.GetContainer(), copyHandle.GetContainer()}) == 0) {
        HandleValue::ReleaseReference(copyHandle.GetContainer());
        HandleValue::ReleaseReference(sourceHandle.GetContainer());
    }
    return copyHandle;
}
