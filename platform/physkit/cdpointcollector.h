#pragma once
// Collectors receive the points of a closest-points query one by one, on the querying
// thread. A point is reported only when its distance is within the query's tolerance
// and not beyond the collector's early-out distance.

#include "platform/physkit/cdpoint.h"

#include <bit>
#include <cstdint>

namespace PhysKit {

class CdPointCollector {
public:
    // The largest distance, as the kit writes it (bits 0x7F7FFFEE, 3.40282e38).
    static constexpr float kNoEarlyOut = std::bit_cast<float>(0x7F7FFFEEu);

    CdPointCollector() = default;
    virtual ~CdPointCollector() = default;
    CdPointCollector(const CdPointCollector&) = delete;
    CdPointCollector& operator=(const CdPointCollector&) = delete;

    virtual void addCdPoint(const CdPoint& point) = 0;
    virtual void reset() { m_earlyOutDistance = kNoEarlyOut; }

    float m_earlyOutDistance = kNoEarlyOut;
};

// Keeps every point in arrival order: 8 inline, more in the calling thread's kit memory.
class AllCdPointCollector : public CdPointCollector {
public:
    static constexpr uint32_t kInlinePoints = 8;

    AllCdPointCollector() = default;
    ~AllCdPointCollector() override;

    void addCdPoint(const CdPoint& point) override;
    void reset() override;

    uint32_t GetNumHits() const { return m_count; }
    const RootCdPoint* GetHits() const { return m_points; }

private:
    RootCdPoint m_inline[kInlinePoints];
    RootCdPoint* m_points = m_inline;
    uint32_t m_count = 0;
    uint32_t m_capacity = kInlinePoints;
};

} // namespace PhysKit
