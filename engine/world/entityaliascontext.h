#pragma once
// The aliases of one enum of a logic class: one EntityAlias per value, owned.

#include "engine/object/object.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class EntityAlias;

class EntityAliasContext : public Object {
    KV_REFLECTED_CLASS(EntityAliasContext)

public:
    EntityAliasContext() = default;
    ~EntityAliasContext() override;
    EntityAliasContext(const EntityAliasContext&) = delete;
    EntityAliasContext& operator=(const EntityAliasContext&) = delete;

    // A new context with one alias per value of the enum that the object's class
    // (or a base, or the global registry) declares under enumID, in declaration
    // order; the caller owns it. Null when the enum is unknown or memory is short.
    static EntityAliasContext* CreateFromEnum(const Object* object, uint32_t enumID);

    // Appends a non-null alias, which the context then owns.
    void AddAlias(EntityAlias* alias);

    uint32_t GetEnumID() const { return m_enumID; }
    void SetEnumID(uint32_t id) { m_enumID = id; }
    const SmallArray<EntityAlias*>& GetAliases() const { return m_aliases; }

private:
    uint32_t m_enumID = 0xFFFFFFFFu;
    SmallArray<EntityAlias*> m_aliases;
};
