#pragma once
// The world with a fixed script: every query hands the collector the scripted points
// in script order, whatever the probe's shape and place, so that tests fix which points
// come and in which order. Points name the touched body B (a root collidable or a child
// body made with MakeChildBody); body A is the query's collidable, or a child of it
// with the scripted shape key. Filters and the early-out distance apply as in every world.
// The script and the hook are set up before queries start; queries may then overlap.

#include "platform/physkit/world.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace PhysKit {

class ScriptedWorld : public World {
public:
    struct ScriptedPoint {
        Vector4 position;
        Vector4 separatingNormal; // w: the distance
        const CdBody* bodyB;
        int32_t shapeKeyA = kInvalidShapeKey;
    };

    void AddPoint(const ScriptedPoint& point) { m_script.push_back(point); }
    void ClearScript() { m_script.clear(); }
    // A child body under parent (a root collidable or another child), kept by the world.
    const CdBody* MakeChildBody(const CdBody* parent, const Shape* shape, int32_t shapeKey);

    // Runs at the start of every query, on the querying thread (tests look at locks
    // and pools from here).
    void SetOnQuery(std::function<void(const Collidable&)> hook) { m_onQuery = std::move(hook); }
    // The filter word and placement of the last query's collidable.
    uint32_t GetLastFilterInfo() const;
    Transform GetLastTransform() const;

    void getClosestPoints(const Collidable& collidable, const CollisionInput& input,
                          CdPointCollector& collector) override;

private:
    std::vector<ScriptedPoint> m_script;
    std::deque<CdBody> m_bodies;
    std::function<void(const Collidable&)> m_onQuery;
    mutable std::mutex m_lastMutex;
    uint32_t m_lastFilter = 0;
    Transform m_lastTransform = Transform::Identity();
};

} // namespace PhysKit
