#include "engine/archive/dataloader.h"

int32_t DataLoader::OpenGroup(const char*, int32_t, int32_t, bool) {
    ++m_openGroups;
    return ++m_nextGroup;
}

void DataLoader::CloseGroup(int32_t id) {
    if (id > 0 && m_openGroups > 0)
        --m_openGroups;
}
