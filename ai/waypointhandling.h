#pragma once
// The game's handling of way-point objects whose links were updated.

class Object;

class WayPointHandling {
public:
    WayPointHandling() = default;
    virtual ~WayPointHandling() = default;
    WayPointHandling(const WayPointHandling&) = delete;
    WayPointHandling& operator=(const WayPointHandling&) = delete;

    virtual void HandleWayPoint(Object* wayPoint);
};
