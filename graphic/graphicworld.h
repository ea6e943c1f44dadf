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

    // Flag byte: bit 1 asks for a refresh of the graphic data (engine side only).
    static constexpr uint8_t kRefreshRequest = 0x02;
    bool IsRefreshRequested() const { return (m_flags & kRefreshRequest) != 0; }
    void SetRefreshRequest(bool on) { m_flags = on ? uint8_t(m_flags | kRefreshRequest) : uint8_t(m_flags & ~kRefreshRequest); }
    uint8_t GetFlags() const { return m_flags; }
    // Rebuilds the graphic data from the world; counted here, done by the render side.
    void Refresh() { ++m_refreshes; }
    // The once-per-frame operation at the engine frame's start.
    void FrameStep() { ++m_frameSteps; }
    uint32_t GetRefreshCount() const { return m_refreshes; }
    uint32_t GetFrameStepCount() const { return m_frameSteps; }

    // Changed by the graphic side under the command manager's particle lock.
    SmallArray<ParticleSystemInstanceData*>& GetParticleInstances() { return m_particles; }

private:
    ~GraphicWorld() = default;
    std::atomic<int32_t> m_references{0};
    uint8_t m_flags = 0;
    uint32_t m_refreshes = 0;
    uint32_t m_frameSteps = 0;
    SmallArray<ParticleSystemInstanceData*> m_particles;
};

} // namespace Graphic
