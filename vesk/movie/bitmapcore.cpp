#include "vesk/movie/bitmapcore.h"

#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

int32_t BitmapCore::RowBytesFor(uint8_t format, int32_t w) {
    switch (format) {
    case kIndex1: return ((w + 31) >> 3) & ~3;
    case kIndex2: return ((w + 15) >> 2) & ~3;
    case kIndex4: return ((w + 7) >> 1) & ~3;
    case kIndex8: return (w + 3) & ~3;
    case kRgb15: return (2 * w + 2) & ~3;
    case kBgra32:
    case kForeign32: return 4 * w;
    case kRgb24: return (3 * w + 3) & ~3;
    default: return 0;
    }
}

void BitmapCore::Reset(BitmapCore* r, BitmapList* list, SmallObjectHeap* heap) {
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    r->list = list;
    r->heap = heap;
}

bool BitmapCore::Create(BitmapCore* r, uint8_t format, int32_t w, int32_t h, const uint32_t* palette, bool external,
                        bool zeroFill, int32_t paletteCount) {
    BitmapList* list = r->list;
    SmallObjectHeap* heap = r->heap;
    Release(r);
    Reset(r, list, heap);
    const int32_t rowBytes = RowBytesFor(format, w);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || rowBytes == 0)
        return false;
    r->format = format;
    r->width = static_cast<int16_t>(w);
    r->height = static_cast<int16_t>(h);
    r->rowBytes = rowBytes;
    r->external = external ? 1 : 0;
    if (format <= kIndex8 && palette != nullptr) {
        r->palette = static_cast<uint32_t*>(PlayerMemory::Allocate(heap, nullptr, kPaletteEntries * sizeof(uint32_t)));
        if (r->palette == nullptr) {
            if (list != nullptr)
                list->lowMemory = true;
            return false;
        }
        std::memcpy(r->palette, palette, kPaletteEntries * sizeof(uint32_t));
        for (int32_t i = 0; i < paletteCount && i < kPaletteEntries; ++i)
            if ((palette[i] >> 24) != 0xFF)
                r->hasTransparency = 1;
    }
    if (!external && format != kForeign32) {
        const int64_t bytes = ByteSize(r);
        r->storage = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(bytes)));
        if (r->storage == nullptr) {
            if (list != nullptr)
                list->lowMemory = true;
            PlayerMemory::Free(r->palette);
            r->palette = nullptr;
            return false;
        }
        // Rows a short stream never reaches read as zero, not as old memory.
        if (zeroFill)
            std::memset(r->storage, 0, static_cast<size_t>(bytes));
    }
    if (list != nullptr)
        list->Touch(r);
    return true;
}

bool BitmapCore::InitExternal(BitmapCore* r, uint8_t format, int32_t w, int32_t h, const uint8_t* pixels) {
    if (format <= kIndex8 || !Create(r, format, w, h, nullptr, true))
        return false;
    r->externalPixels = pixels;
    r->lockCount = 1;
    return true;
}

void BitmapCore::Release(BitmapCore* r) {
    if (r->list != nullptr)
        r->list->Remove(r);
    PlayerMemory::Free(r->palette);
    PlayerMemory::Free(r->storage);
    r->palette = nullptr;
    r->storage = nullptr;
    r->externalPixels = nullptr;
    r->lockedPixels = nullptr;
    r->lockCount = 0;
}

uint8_t* BitmapCore::Lock(BitmapCore* r) {
    if (r->format == kForeign32)
        return nullptr;
    ++r->lockCount;
    r->lockedPixels = r->storage;
    return r->lockedPixels;
}

void BitmapCore::Unlock(BitmapCore* r) {
    if (r->format == kForeign32 || r->lockCount == 0)
        return;
    if (--r->lockCount == 0)
        r->lockedPixels = nullptr;
}

bool BitmapCore::HasPixels(const BitmapCore* r) {
    return r->storage != nullptr || r->externalPixels != nullptr || r->lockedPixels != nullptr;
}

void BitmapList::Remove(BitmapCore* r) {
    const bool linked = r->newer != nullptr || r->older != nullptr || newest == r;
    if (!linked)
        return;
    (r->newer != nullptr ? r->newer->older : newest) = r->older;
    (r->older != nullptr ? r->older->newer : oldest) = r->newer;
    r->newer = nullptr;
    r->older = nullptr;
}

void BitmapList::Touch(BitmapCore* r) {
    Remove(r);
    r->list = this;
    r->age = currentAge;
    r->older = newest;
    r->newer = nullptr;
    if (newest != nullptr)
        newest->newer = r;
    newest = r;
    if (oldest == nullptr)
        oldest = r;
}

void BitmapList::Purge(int64_t bytes) {
    for (BitmapCore* r = oldest; r != nullptr;) {
        BitmapCore* next = r->newer;
        if (bytes != 0 && r->age == currentAge)
            return;
        if (r->lockCount == 0 && r->storage != nullptr) {
            const int64_t freed = BitmapCore::ByteSize(r);
            PlayerMemory::Free(r->storage);
            r->storage = nullptr;
            Remove(r);
            if (bytes != 0 && freed >= bytes)
                return;
        }
        r = next;
    }
}

void ConvertLosslessPixels(uint8_t* p, int64_t n, uint8_t format) {
    if (format == BitmapCore::kRgb15) {
        for (int64_t i = 0; i + 1 < n; i += 2) {
            const uint8_t t = p[i];
            p[i] = p[i + 1];
            p[i + 1] = t;
        }
    } else if (format == BitmapCore::kBgra32 || format == BitmapCore::kForeign32) {
        for (int64_t i = 0; i + 3 < n; i += 4) {
            uint32_t v;
            std::memcpy(&v, p + i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(p + i, &v, 4);
        }
    }
}

} // namespace Vesk
