#pragma once
// One role that a coordinating logic gives a character: its alias value.

#include "engine/object/object.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class EntityAlias : public Object {
    KV_REFLECTED_CLASS(EntityAlias)

public:
    EntityAlias() = default;

    int32_t GetValue() const { return m_value; }
    void SetValue(int32_t value) { m_value = value; }

private:
    int32_t m_value = 0;
    SmallArray<uint32_t> m_entries;
};
