#include "engine/object/globalidset.h"

GlobalIdSet* GlobalIdSet::s_instance = nullptr;

bool GlobalIdSet::Add(ObjectID id) {
    if (id == 0 || Contains(id))
        return false;
    const uint32_t size = m_ids.GetSize();
    return m_ids.PushBack(id) != size;
}
