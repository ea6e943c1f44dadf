// Building an entity alias context from an enum of a logic's class.

#include "engine/object/classmanager.h"
#include "engine/world/entityalias.h"
#include "engine/world/entityaliascontext.h"
#include "kestle/memory/memallochelper.h"

EntityAliasContext* EntityAliasContext::CreateFromEnum(const Object* object, uint32_t enumID) {
    if (!object)
        return nullptr;
    const EnumDescriptor* descriptor = ClassManager::FindEnumInClass(object->GetClassDescriptor(), enumID);
    if (!descriptor)
        return nullptr;
    EntityAliasContext* context = System::Memory::NewObject<EntityAliasContext>(nullptr);
    if (!context)
        return nullptr;
    context->SetEnumID(enumID);
    for (uint32_t i = 0; i < descriptor->valueCount; ++i) {
        EntityAlias* alias = System::Memory::NewObject<EntityAlias>(nullptr);
        if (!alias)
            break;
        alias->SetValue(descriptor->values[i].value);
        context->AddAlias(alias);
    }
    return context;
}
