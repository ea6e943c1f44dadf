#pragma once
// The registry of skeleton states created by the engine's start-up; the frame calls its
// once-per-frame update after the pad-interface step.

#include <atomic>

class SkeletonStateRegistry {
public:
    SkeletonStateRegistry() = default;
    virtual ~SkeletonStateRegistry() = default;
    SkeletonStateRegistry(const SkeletonStateRegistry&) = delete;
    SkeletonStateRegistry& operator=(const SkeletonStateRegistry&) = delete;

    static SkeletonStateRegistry* Get() { return s_instance.load(std::memory_order_acquire); }
    static SkeletonStateRegistry* SetInstance(SkeletonStateRegistry* r) { return s_instance.exchange(r); }

    virtual void UpdateOncePerFrame() {}

private:
    static inline std::atomic<SkeletonStateRegistry*> s_instance{nullptr};
};
