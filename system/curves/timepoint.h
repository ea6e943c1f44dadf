#pragma once
// One instant on a timed clip's timeline. Clips listen to it; when the owning
// clip's elapsed interval (previous, current] holds the instant, Trigger tells
// every listener in registration order.

#include "engine/object/managedobject.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class Clip;

class TimePoint : public ManagedObject {
    KV_REFLECTED_CLASS(TimePoint)

public:
    TimePoint() = default;
    ~TimePoint() override;
    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;

    // Null and already listed clips are ignored.
    void AddListener(Clip* clip);
    // Erased only when the clip says exactly one of its members still refers here.
    void RemoveListener(Clip* clip);
    void Trigger(float previousTime, float currentTime, Clip* owner);
    // Asks every listener to stop listening; ends with an empty list.
    void ReleaseListeners();

    float GetResolveTime() const { return m_resolveTime; }
    void SetResolveTime(float time) { m_resolveTime = time; }
    const SmallArray<Clip*>& GetListeningClips() const { return m_listeningClips; }
    // Loaded data may list a clip more than once or hold null entries.
    SmallArray<Clip*>& GetListeningClipsForLoad() { return m_listeningClips; }

private:
    static PropertyDescriptor s_properties[2];

    SmallArray<Clip*> m_listeningClips;
    float m_resolveTime = 0.0f;
};
