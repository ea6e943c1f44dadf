#pragma once
// Short-lived memory of one player: 8-byte aligned bumps inside blocks of 4096-byte
// multiples, released back to a mark by dropping whole blocks.

#include "vesk/system/dynamicarray.h"

#include <cstddef>
#include <cstdint>

namespace Vesk {

class ScratchArena {
public:
    struct Block {
        uintptr_t start;
        size_t size;
        uintptr_t current;
    };
    static constexpr uintptr_t kEmptyMark = ~uintptr_t(0);

    ScratchArena() = default;
    explicit ScratchArena(void* owner) : m_blocks(owner), m_owner(owner) {}
    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;
    ~ScratchArena() { Destroy(); }

    // Null when the host has no memory.
    void* Allocate(size_t n);
    uintptr_t Mark() const;
    void SetPosition(uintptr_t p);
    void ReleaseTo(uintptr_t mark);
    void Destroy();

    uint32_t BlockCount() const { return m_blocks.Count(); }
    const Block& BlockAt(uint32_t i) const { return m_blocks[i]; }

private:
    Block* AddBlock(size_t n);

    uintptr_t m_firstStart = 0;
    DynamicArray<Block> m_blocks;
    void* m_owner = nullptr;
};

} // namespace Vesk
