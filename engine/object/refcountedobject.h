#pragma once
// A reflected base for objects shared by count. A user that drops the count to
// 0 requests the release; the object is destroyed at the next frame start only
// if its count is still 0 then, so a new user within the same frame keeps it.

#include "engine/object/object.h"

#include <atomic>
#include <cstdint>

class RefCountedObject : public Object {
    KV_REFLECTED_CLASS_ID(RefCountedObject, 0xE8400642u)
public:
    RefCountedObject() = default;
    // A copy starts unshared: count 0 and no queued mark.
    RefCountedObject(const RefCountedObject&) : Object() {}
    RefCountedObject& operator=(const RefCountedObject&) { return *this; }
    ~RefCountedObject() override = default;

    void LoadBinary(BinaryReadStream*) override {}
    Object* Clone(Object* destination) const override;

    // Queues the object once for the next ProcessReleaseList (any thread).
    virtual void RequestRelease();

    int32_t AddReference() { return m_count.fetch_add(1, std::memory_order_acq_rel) + 1; }
    int32_t ReleaseReference() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    int32_t GetCount() const { return m_count.load(std::memory_order_acquire); }
    bool IsQueued() const { return m_queued != 0; }

    // Once per frame: destroys the queued objects whose count is still 0 and
    // unmarks the others; the list is emptied (storage kept).
    static void ProcessReleaseList();
    // System shutdown: destroys every queued object whatever its count.
    static void DestroyReleaseList();
    static uint32_t GetReleaseListSize();

private:
    std::atomic<int32_t> m_count{0};
    uint8_t m_queued = 0;
};
