#include "app/bootstrap.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmanager.h"

constinit ClassDescriptor Bootstrap::s_classDescriptor = [] {
    ClassDescriptor d = Engine::DescribeClass<Bootstrap>("Bootstrap", Object::kClassID);
    d.create = &Bootstrap::Create;
    return d;
}();

void Bootstrap::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* Bootstrap::Create(ObjectID id, void* memory) {
    if (!memory) {
        memory = Engine::AllocateObjectStorage(sizeof(Bootstrap), alignof(Bootstrap));
        if (!memory)
            return nullptr;
    }
    // Only the id is entered: the manager would build a managed object in the
    // block, which is larger than a bootstrap object.
    if (id != 0)
        if (ObjectManager* objects = ObjectManager::Get())
            objects->AddCreatedObject(nullptr, id);
    return new (memory) Bootstrap();
}

Object* Bootstrap::Clone(Object* destination) const {
    Bootstrap* copy = destination ? new (destination) Bootstrap()
                                  : static_cast<Bootstrap*>(Create(0, nullptr));
    if (copy)
        Engine::Initializer::RecordPointer(this, copy);
    return copy;
}
