#pragma once
// A stack of item pointers that many threads take from without a lock. The count
// shares one 64-bit word with a push tag, so a take that read the count before a
// push cannot succeed after it (no ABA), and a take copies the items it claims into
// the taker's own buffer before it publishes the claim. Items are read and written
// as relaxed atomic words. Pushes are serialised by the caller (the task lock).

#include <atomic>
#include <cstdint>

namespace System {

class LocklessPtrStack {
public:
    LocklessPtrStack() = default;
    ~LocklessPtrStack();
    LocklessPtrStack(const LocklessPtrStack&) = delete;
    LocklessPtrStack& operator=(const LocklessPtrStack&) = delete;

    // Grows the array to capacity (never shrinks); keep clear empties the stack. Not
    // safe against concurrent takes. False when the allocation failed (nothing changed).
    bool Reserve(int32_t capacity, bool keep);
    // Refused (false, nothing written) when count + n exceeds the capacity.
    bool Push(void* const* items, int32_t n);
    // Takes up to n items into buffer, from the top: 1 when items remain, 0 when this
    // call emptied the stack, -1 when it was empty (nothing taken). The count never
    // goes below 0.
    int32_t PopBatch(int32_t n, void** buffer, int32_t* taken);
    void Clear();

    int32_t GetCount() const { return CountOf(m_word.load(std::memory_order_acquire)); }
    int32_t GetCapacity() const { return m_capacity; }
    void* const* GetItems() const { return m_items; }
    bool IsOwned() const { return m_owned != 0; }

private:
    static int32_t CountOf(uint64_t word) { return int32_t(uint32_t(word)); }
    static uint64_t Pack(int32_t count, uint64_t word) {
        return ((word >> 32) + 1) << 32 | uint32_t(count);
    }

    void** m_items = nullptr;
    // Low half: the count; high half: a tag advanced by every push and reset.
    std::atomic<uint64_t> m_word{0};
    int32_t m_capacity = 0;
    uint8_t m_owned = 1;
};

} // namespace System
