#include "kestle/memory/freepagepool.h"

#include "kestle/memory/asanpoison.h"
#include "kestle/memory/pagesource.h"
#include "kestle/thread/scopedlock.h"

#include <cstring>

namespace Kestle {

namespace {
// Size of the page header; it sits at the end of the page, after the blocks.
constexpr size_t kHeaderBytes = sizeof(FreePagePool::PageHeader);
// A free block's first four bytes hold the offset of the next free block of the
// same page (within the page), or this value for none.
constexpr uint32_t kNoNext = FreePagePool::PageHeader::kNoBlock;

uint32_t ReadLink(const void* block) {
    uint32_t v;
    std::memcpy(&v, block, sizeof(v));
    return v;
}
void WriteLink(void* block, uint32_t v) { std::memcpy(block, &v, sizeof(v)); }
} // namespace

static_assert(sizeof(FreePagePool::PageHeader) == 16, "the page header fills the last 16 bytes of a page");

FreePagePool::FreePagePool(size_t size, size_t alignment, PageSource* pageSource)
    : PoolBase(size, alignment, pageSource) {
    const size_t page = pageSource->GetPageSize();
    m_chunkSize = page;
    m_pageMask = ~uintptr_t(page - 1);
    m_headerOffset = page - ((kHeaderBytes + m_alignment - 1) & ~size_t(m_alignment - 1));
    m_blocksPerPage = static_cast<uint32_t>(m_headerOffset / m_blockSize);
    RegisterWithMap();
}

FreePagePool::~FreePagePool() {
    BeginDestruction();
    {
        ScopedLock hold(m_lock);
        ReleaseAllPages();
        m_partial = PageList();
        m_full = PageList();
        m_pagesHeld = 0;
        m_fresh = nullptr;
    }
    UnregisterFromMap();
}

uint32_t FreePagePool::Extension(uintptr_t value) {
    ScopedLock hold(m_lock);
    m_minPages = static_cast<uint32_t>(value);
    return 0;
}

void FreePagePool::PushFront(PageList& list, PageHeader* h) {
    h->SetPrev(nullptr);
    h->SetNext(list.head);
    if (list.head)
        list.head->SetPrev(h);
    else
        list.tail = h;
    list.head = h;
}

void FreePagePool::PushBack(PageList& list, PageHeader* h) {
    h->SetNext(nullptr);
    h->SetPrev(list.tail);
    if (list.tail)
        list.tail->SetNext(h);
    else
        list.head = h;
    list.tail = h;
}

void FreePagePool::Unlink(PageList& list, PageHeader* h) {
    PageHeader* next = h->Next();
    PageHeader* prev = h->Prev();
    if (prev)
        prev->SetNext(next);
    else
        list.head = next;
    if (next)
        next->SetPrev(prev);
    else
        list.tail = prev;
    h->SetNext(nullptr);
    h->SetPrev(nullptr);
}

uint32_t FreePagePool::Walk(const PageList& list, void** out, uint32_t max) const {
    ScopedLock hold(m_lock);
    uint32_t n = 0;
    for (PageHeader* h = list.head; h; h = h->Next(), ++n)
        if (n < max)
            out[n] = PageOf(h);
    return n;
}

void* FreePagePool::Allocate(size_t) {
    ScopedLock hold(m_lock);
    if (!m_partial.head) {
        char* page = static_cast<char*>(AllocatePages(nullptr, m_chunkSize, PageSource::kCommit | PageSource::kTopDown));
        if (!page)
            return nullptr;
        ++m_pagesHeld;
        m_fresh = page;
        PageHeader* h = reinterpret_cast<PageHeader*>(page + m_headerOffset);
        h->nextAndCount = 0;
        h->prevAndHead = 0;
        h->SetFreeCount(m_blocksPerPage);
        h->SetFreeHead(kNoNext);
        KESTLE_POISON(page, m_headerOffset);
        PushFront(m_partial, h);
    }
    PageHeader* h = m_partial.head;
    char* page = PageOf(h);
    char* block;
    if (h->FreeHead() != kNoNext) {
        block = page + h->FreeHead();
        KESTLE_UNPOISON(block, m_blockSize);
        h->SetFreeHead(ReadLink(block));
    } else {
        block = m_fresh;
        m_fresh += m_blockSize;
        KESTLE_UNPOISON(block, m_blockSize);
    }
    const uint32_t count = h->FreeCount() - 1;
    h->SetFreeCount(count);
    if (count == 0) {
        Unlink(m_partial, h);
        PushFront(m_full, h);
    }
    return block;
}

void* FreePagePool::AllocateAligned(size_t size, size_t alignment) {
    return alignment > m_alignment ? nullptr : Allocate(size);
}

void* FreePagePool::Reallocate(void* pointer, size_t size) {
    if (!pointer) {
        AddLive(1);
        return Allocate(size);
    }
    if (size == 0) {
        Free(pointer);
        AddLive(-1);
        return nullptr;
    }
    return pointer;
}

void* FreePagePool::ReallocateAligned(void* pointer, size_t size, size_t alignment) {
    if (!pointer && alignment > m_alignment)
        return nullptr;
    return Reallocate(pointer, size);
}

void FreePagePool::Free(void* pointer) {
    if (!pointer)
        return;
    ScopedLock hold(m_lock);
    PageHeader* h = HeaderOf(pointer);
    char* page = PageOf(h);
    WriteLink(pointer, h->FreeHead());
    h->SetFreeHead(static_cast<uint32_t>(static_cast<char*>(pointer) - page));
    KESTLE_POISON(pointer, m_blockSize);
    const uint32_t count = h->FreeCount();
    if (count == 0) {
        Unlink(m_full, h);
        PushBack(m_partial, h);
    }
    h->SetFreeCount(count + 1);
    if (count + 1 == m_blocksPerPage && m_pagesHeld > m_minPages) {
        Unlink(m_partial, h);
        --m_pagesHeld;
        FreePages(page, 0, PageSource::kRelease);
    }
}

} // namespace Kestle
