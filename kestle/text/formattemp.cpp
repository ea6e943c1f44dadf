#include "kestle/text/formattemp.h"

#include "kestle/memory/memalloc.h"
#include "kestle/thread/threadlocal.h"
#include "platform/crt/format16.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace System {

namespace {

struct TempBlock {
    char buffers[kTempBufferCount][kTempBufferSize];
    uint32_t next;
};
static_assert(sizeof(TempBlock) == 32772, "sixteen buffers and the index, packed");

// When a thread's block cannot be had, its texts go to this one buffer, valid until
// the thread's next request.
alignas(16) thread_local char t_fallback[kTempBufferSize];

TempBlock* GetBlock() {
    if (auto* block = reinterpret_cast<TempBlock*>(ThreadLocal::Get(kTempBufferWord)))
        return block;
    Kestle::MemoryHook* hook = Kestle::GetMemoryHook();
    if (!hook)
        return nullptr;
    Kestle::Allocator* allocator = Memory::SelectAllocator(sizeof(TempBlock), Memory::kDefaultAlignment,
                                                           Memory::DefaultHeap);
    if (!allocator)
        return nullptr;
    auto* block = static_cast<TempBlock*>(hook->Active()->Allocate(Kestle::kKindObject, sizeof(TempBlock), allocator,
                                                                   nullptr, nullptr, "TempBlock", __LINE__,
                                                                   __FILE__));
    if (!block)
        return nullptr;
    block->next = 0;
    for (auto& buffer : block->buffers)
        buffer[0] = 0;
    ThreadLocal::Set(kTempBufferWord, reinterpret_cast<uintptr_t>(block));
    return block;
}

char* TakeBuffer() {
    TempBlock* block = GetBlock();
    if (!block)
        return t_fallback;
    char* buffer = block->buffers[block->next];
    block->next = (block->next + 1) % kTempBufferCount;
    return buffer;
}

} // namespace

const char* FormatTemp(const char* format, ...) {
    char* buffer = TakeBuffer();
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kTempBufferSize, format, args);
    va_end(args);
    buffer[kTempBufferSize - 1] = 0;
    return buffer;
}

const char16_t* FormatTempWide(const char16_t* format, ...) {
    auto* buffer = reinterpret_cast<char16_t*>(TakeBuffer());
    constexpr uint32_t units = kTempBufferSize / sizeof(char16_t);
    va_list args;
    va_start(args, format);
    Platform::VFormat16(buffer, units, format, args);
    va_end(args);
    buffer[units - 1] = 0;
    return buffer;
}

void NextTempBuffer(char** buffer, uint32_t* size) {
    char* b = TakeBuffer();
    if (buffer)
        *buffer = b;
    if (size)
        *size = kTempBufferSize;
}

const char* StripTrailingNewlines(const char* text) {
    if (!text || !*text)
        return text;
    const size_t length = std::strlen(text);
    if (text[length - 1] != '\n')
        return text;
    char* copy = TakeBuffer();
    size_t n = length < kTempBufferSize - 1 ? length : kTempBufferSize - 1;
    std::memcpy(copy, text, n);
    copy[n] = 0;
    while (n > 0 && copy[n - 1] == '\n')
        copy[--n] = 0;
    return copy;
}

int32_t ReleaseTempBuffers() {
    if (void* block = reinterpret_cast<void*>(ThreadLocal::Get(kTempBufferWord))) {
        // Without the memory system the block went with its heap.
        if (Kestle::GetMemoryHook() && Kestle::GetAllocatorMap())
            Memory::FreeObjectStorageAuto(block, __LINE__, __FILE__);
        ThreadLocal::Set(kTempBufferWord, 0);
    }
    return 0;
}

bool RegisterTempBufferRelease() { return ThreadLocal::Reserve(kTempBufferWord, ReleaseTempBuffers); }

void FormatHexWord(char* destination, uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    destination[0] = '0';
    destination[1] = 'x';
    for (int i = 0; i < 8; ++i)
        destination[2 + i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
}

} // namespace System
