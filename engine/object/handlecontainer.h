#pragma once
// The record every handle points at: one per referenced object, never moved,
// recycled through its block's free list. Counts change by atomic add, the
// state word by atomic read-modify-write; the object pointer is atomic because
// the loading thread binds while other threads read.

#include "engine/object/enginethreadcontext.h"
#include "engine/object/propertytype.h"

#include <atomic>
#include <cstdint>

class ManagedObject;

struct HandleContainer {
    // State word.
    static constexpr uint32_t kBindingMask = 0x00FFFFFF;  // bits 0-23: object bindings
    static constexpr uint32_t kQueued = 1u << 24;
    static constexpr uint32_t kInstanceCopy = 1u << 25;
    static constexpr uint32_t kFree = 1u << 26;
    static constexpr uint32_t kReleaseAtOnce = 1u << 27;
    static constexpr uint32_t kPublished = 1u << 31;
    // Preset of both counts of the shared null container: releases of null
    // values, which take no lock, can never bring it to zero.
    static constexpr uint32_t kNullPreset = 0x800000;

    std::atomic<ManagedObject*> object{nullptr};
    // Handles pointing here; while free, the next free slot of the block (-1: none).
    std::atomic<int32_t> referenceCount{0};
    std::atomic<uint32_t> state{0};
    ObjectID objectID = 0;

    uint32_t GetBindingCount() const { return state.load(std::memory_order_acquire) & kBindingMask; }
    bool IsPublished() const { return (state.load(std::memory_order_acquire) & kPublished) != 0; }
    void SetBits(uint32_t mask) { state.fetch_or(mask, std::memory_order_acq_rel); }
    void ClearBits(uint32_t mask) { state.fetch_and(~mask, std::memory_order_acq_rel); }
    // Sets the release-at-once bit when defer is false, clears it otherwise.
    void SetDeferRelease(bool defer) { defer ? ClearBits(kReleaseAtOnce) : SetBits(kReleaseAtOnce); }

    // The object as the calling thread may see it: an unpublished object only
    // through the thread's visibility mask.
    ManagedObject* Read() const {
        const uintptr_t raw = uintptr_t(object.load(std::memory_order_acquire));
        if (state.load(std::memory_order_acquire) & kPublished)
            return reinterpret_cast<ManagedObject*>(raw);
        return reinterpret_cast<ManagedObject*>(raw & Engine::ThreadContext::GetVisibilityMask());
    }
    // The bound object whatever its visibility.
    ManagedObject* ReadRaw() const { return object.load(std::memory_order_acquire); }
};
