#include "engine/world/entityaliascontext.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entityalias.h"
#include "kestle/memory/memallochelper.h"

constinit ClassDescriptor EntityAlias::s_classDescriptor =
    Engine::DescribeClass<EntityAlias>("EntityAlias", Object::kClassID);
constinit ClassDescriptor EntityAliasContext::s_classDescriptor =
    Engine::DescribeClass<EntityAliasContext>("EntityAliasContext", Object::kClassID);

void EntityAlias::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void EntityAliasContext::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

EntityAliasContext::~EntityAliasContext() {
    for (EntityAlias* alias : m_aliases)
        System::Memory::DeleteObject(alias);
}

void EntityAliasContext::AddAlias(EntityAlias* alias) {
    if (!alias)
        return;
    const uint32_t size = m_aliases.GetSize();
    // An alias the array cannot take is not owned by anyone else: free it.
    if (m_aliases.PushBack(alias) == size)
        System::Memory::DeleteObject(alias);
}
