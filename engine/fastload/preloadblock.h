#pragma once
// The one large block that load blocks are carved from while the game's
// start-up preload runs. Used by the start-up loading thread only.

#include <cstddef>
#include <cstdint>

class BlockAllocator;

namespace PreloadBlock {

// Allocates the block through the BlockAllocator; false when it cannot.
bool Allocate(size_t bytes);
bool Contains(const void* address);
// Returns the block and clears start, cursor and end.
void Free();
bool IsActive();
void SetActive(bool active);
BlockAllocator* GetAllocator();
// Room between cursor and end (0 when the cursor is at or past the end).
size_t GetSpaceLeft();

// Carves bytes at the alignment mask from the cursor; null when short.
void* Carve(size_t bytes, uintptr_t alignmentMask);
uint8_t* GetStart();
uint8_t* GetCursor();
uint8_t* GetEnd();

} // namespace PreloadBlock
