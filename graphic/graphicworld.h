#pragma once
// A world's graphic side: reference counted (the World holds one reference) and the
// list of its playing particle-system instances.

#include "kestle/containers/smallarray.h"

#include <atomic>
#include <cstdint>

class ParticleSystemInstanceData;

namespace Graphic {

class GraphicWorld {
public:
    GraphicWorld() = default;
    GraphicWorld(const GraphicWorld&) = delete;
    GraphicWorld& operator=(const GraphicWorld&) = delete;

    void AddReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the world when the last reference goes.
    void Release();
    int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }

    // Changed by the graphic side under the command manager's particle lock.
    SmallArray<ParticleSystemInstanceData*>& GetParticleInstances() { return m_particles; }

private:
    ~GraphicWorld() = default;
    std::atomic<int32_t> m_references{0};
    SmallArray<ParticleSystemInstanceData*> m_particles;
};

} // namespace Graphic
