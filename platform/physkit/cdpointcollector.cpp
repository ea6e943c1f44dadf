#include "platform/physkit/cdpointcollector.h"

#include "platform/physkit/threadmemory.h"

#include <cstring>

namespace PhysKit {

AllCdPointCollector::~AllCdPointCollector() {
    if (m_points != m_inline)
        KitFree(m_points, sizeof(RootCdPoint) * m_capacity);
}

void AllCdPointCollector::addCdPoint(const CdPoint& point) {
    if (m_count == m_capacity) {
        const uint32_t capacity = m_capacity * 2;
        auto* grown = static_cast<RootCdPoint*>(KitAllocate(sizeof(RootCdPoint) * capacity));
        if (grown == nullptr)
            return; // out of kit memory: the point is lost, the ones kept stay
        std::memcpy(grown, m_points, sizeof(RootCdPoint) * m_count);
        if (m_points != m_inline)
            KitFree(m_points, sizeof(RootCdPoint) * m_capacity);
        m_points = grown;
        m_capacity = capacity;
    }
    m_points[m_count++] = RootCdPoint{point.m_position,
                                      point.m_separatingNormal,
                                      point.m_cdBodyA->GetRootCollidable(),
                                      point.m_cdBodyA->m_shapeKey,
                                      point.m_cdBodyB->GetRootCollidable(),
                                      point.m_cdBodyB->m_shapeKey};
}

void AllCdPointCollector::reset() {
    CdPointCollector::reset();
    m_count = 0;
}

} // namespace PhysKit
