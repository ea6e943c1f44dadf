#include "platform/gui2d/surface.h"

#include <algorithm>
#include <emmintrin.h>
#include <cstring>
#include <new>
#include <utility>

namespace Platform::Gui2d {

Bitmap::Bitmap(int32_t width, int32_t height) {
    Reset(width, height);
}

bool Bitmap::Reset(int32_t width, int32_t height) {
    myPixels.clear();
    myWidth = 0;
    myHeight = 0;
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        myPixels.shrink_to_fit();
        return false;
    }
    try {
        myPixels.assign(size_t(width) * size_t(height) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    myWidth = width;
    myHeight = height;
    return true;
}

Brush Brush::Solid(uint8_t red, uint8_t green, uint8_t blue) {
    Brush brush;
    brush.myColor = uint32_t(blue) | (uint32_t(green) << 8) | (uint32_t(red) << 16) | 0xFF000000u;
    return brush;
}

Brush Brush::Pattern(const Bitmap& bitmap) {
    Brush brush;
    brush.myPattern = bitmap;
    return brush;
}

Bitmap* DeviceContext::SelectBitmap(Bitmap* bitmap) {
    return std::exchange(myBitmap, bitmap);
}

Font* DeviceContext::SelectFont(Font* font) {
    return std::exchange(myFont, font);
}

const Brush* DeviceContext::SelectBrush(const Brush* brush) {
    return std::exchange(myBrush, brush);
}

uint32_t DeviceContext::SetTextColor(uint32_t color) {
    return std::exchange(myTextColor, color & 0x00FFFFFFu);
}

uint32_t DeviceContext::SetBackgroundColor(uint32_t color) {
    return std::exchange(myBackgroundColor, color & 0x00FFFFFFu);
}

BackgroundMode DeviceContext::SetBackgroundMode(BackgroundMode mode) {
    return std::exchange(myBackgroundMode, mode);
}

uint32_t DeviceContext::SetTextAlign(uint32_t align) {
    return std::exchange(myTextAlign, align);
}

void DeviceContext::SetClipRect(const Rect* clip) {
    myHasClip = clip != nullptr;
    if (clip)
        myClip = *clip;
}

Rect DeviceContext::GetDrawableArea() const {
    Rect area{0, 0, 0, 0};
    if (!myBitmap || myBitmap->IsEmpty())
        return area;
    area.right = myBitmap->GetWidth();
    area.bottom = myBitmap->GetHeight();
    if (myHasClip) {
        area.left = std::max(area.left, myClip.left);
        area.top = std::max(area.top, myClip.top);
        area.right = std::min(area.right, myClip.right);
        area.bottom = std::min(area.bottom, myClip.bottom);
    }
    if (area.right < area.left)
        area.right = area.left;
    if (area.bottom < area.top)
        area.bottom = area.top;
    return area;
}

namespace {

// Cuts a destination rectangle to the drawable area; the source start moves with it.
// False when nothing is left.
bool ClipBlit(const Rect& area, int32_t& x, int32_t& y, int32_t& width, int32_t& height, int32_t& sourceX,
              int32_t& sourceY) {
    int64_t left = x, top = y, right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (left < area.left) {
        sourceX += int32_t(area.left - left);
        left = area.left;
    }
    if (top < area.top) {
        sourceY += int32_t(area.top - top);
        top = area.top;
    }
    right = std::min<int64_t>(right, area.right);
    bottom = std::min<int64_t>(bottom, area.bottom);
    if (right <= left || bottom <= top)
        return false;
    x = int32_t(left);
    y = int32_t(top);
    width = int32_t(right - left);
    height = int32_t(bottom - top);
    return true;
}

bool HasPixels(const DeviceContext& dc) {
    return dc.GetBitmap() && !dc.GetBitmap()->IsEmpty();
}

} // namespace

bool BitBlt(DeviceContext& destination, int32_t x, int32_t y, int32_t width, int32_t height,
            const DeviceContext& source, int32_t sourceX, int32_t sourceY) {
    if (!HasPixels(destination) || !HasPixels(source) || width <= 0 || height <= 0)
        return false;
    const Bitmap& from = *source.GetBitmap();
    // The source's own bounds cut the copy too.
    if (sourceX < 0) {
        x -= sourceX;
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        y -= sourceY;
        height += sourceY;
        sourceY = 0;
    }
    width = int32_t(std::min<int64_t>(width, int64_t(from.GetWidth()) - sourceX));
    height = int32_t(std::min<int64_t>(height, int64_t(from.GetHeight()) - sourceY));
    if (width <= 0 || height <= 0)
        return true;
    if (!ClipBlit(destination.GetDrawableArea(), x, y, width, height, sourceX, sourceY))
        return true;
    Bitmap& to = *destination.GetBitmap();
    for (int32_t row = 0; row < height; ++row)
        std::memmove(to.PixelAt(x, y + row), from.PixelAt(sourceX, sourceY + row), size_t(width) * 4);
    return true;
}

namespace {

// x*y/255 rounded, for bytes: exact for every x, y in 0..255.
inline uint32_t MulDiv255(uint32_t x, uint32_t y) {
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline void BlendPixel(uint8_t* d, const uint8_t* s, uint32_t sca) {
    uint32_t sb = s[0], sg = s[1], sr = s[2], sa = s[3];
    if (sca != 255) {
        sb = MulDiv255(sb, sca);
        sg = MulDiv255(sg, sca);
        sr = MulDiv255(sr, sca);
        sa = MulDiv255(sa, sca);
    }
    const uint32_t keep = 255 - sa;
    // A source that is not premultiplied could pass 255: saturate.
    d[0] = uint8_t(std::min<uint32_t>(255, sb + MulDiv255(d[0], keep)));
    d[1] = uint8_t(std::min<uint32_t>(255, sg + MulDiv255(d[1], keep)));
    d[2] = uint8_t(std::min<uint32_t>(255, sr + MulDiv255(d[2], keep)));
    d[3] = uint8_t(std::min<uint32_t>(255, sa + MulDiv255(d[3], keep)));
}

// Eight 16-bit lanes of x*y/255, rounded as MulDiv255.
inline __m128i MulDiv255x8(__m128i x, __m128i y) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, y), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// The alpha lane of each of two pixels copied into its pixel's four lanes.
inline __m128i SpreadAlpha(__m128i pixels16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}

} // namespace

void BlendRow(uint8_t* d, const uint8_t* s, int32_t count, BlendFunction blend) {
    // Rounded per step like the usual OVER with a solid mask:
    //   src' = src*SCA/255, dst = src' + dst*(255 - srcA')/255.
    const uint32_t sca = blend.constantAlpha;
    if (sca == 0)
        return;
    if (!blend.sourceAlpha) {
        const uint32_t keep = 255 - sca;
        for (int32_t i = 0; i < count * 4; ++i)
            d[i] = uint8_t(MulDiv255(s[i], sca) + MulDiv255(d[i], keep));
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i constant = _mm_set1_epi16(int16_t(sca));
    const __m128i alphaMask = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, d += 16, s += 16) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i alphas = _mm_and_si128(src, alphaMask);
        const int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero));
        if (transparent == 0xFFFF)
            continue;
        if (sca == 255 && _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), src);
            continue;
        }
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i srcLo = _mm_unpacklo_epi8(src, zero), srcHi = _mm_unpackhi_epi8(src, zero);
        if (sca != 255) {
            srcLo = MulDiv255x8(srcLo, constant);
            srcHi = MulDiv255x8(srcHi, constant);
        }
        const __m128i keepLo = _mm_sub_epi16(full, SpreadAlpha(srcLo));
        const __m128i keepHi = _mm_sub_epi16(full, SpreadAlpha(srcHi));
        const __m128i dstLo = MulDiv255x8(_mm_unpacklo_epi8(dst, zero), keepLo);
        const __m128i dstHi = MulDiv255x8(_mm_unpackhi_epi8(dst, zero), keepHi);
        const __m128i out = _mm_adds_epu8(_mm_packus_epi16(srcLo, srcHi), _mm_packus_epi16(dstLo, dstHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    }
    for (; i < count; ++i, d += 4, s += 4) {
        if (s[3] == 0)
            continue;
        if (sca == 255 && s[3] == 255) {
            std::memcpy(d, s, 4);
            continue;
        }
        BlendPixel(d, s, sca);
    }
}

bool AlphaBlend(DeviceContext& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                const DeviceContext& source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                int32_t sourceHeight, BlendFunction blend) {
    if (!HasPixels(destination) || !HasPixels(source) || width <= 0 || height <= 0 || sourceWidth <= 0 ||
        sourceHeight <= 0)
        return false;
    const Bitmap& from = *source.GetBitmap();
    if (sourceX < 0 || sourceY < 0 || int64_t(sourceX) + sourceWidth > from.GetWidth() ||
        int64_t(sourceY) + sourceHeight > from.GetHeight())
        return false;
    Bitmap& to = *destination.GetBitmap();
    const Rect area = destination.GetDrawableArea();
    if (width == sourceWidth && height == sourceHeight) {
        if (!ClipBlit(area, x, y, width, height, sourceX, sourceY))
            return true;
        for (int32_t row = 0; row < height; ++row)
            BlendRow(to.PixelAt(x, y + row), from.PixelAt(sourceX, sourceY + row), width, blend);
        return true;
    }
    // Stretch by nearest pixel, one pixel at a time.
    for (int32_t row = 0; row < height; ++row) {
        const int32_t dy = y + row;
        if (dy < area.top || dy >= area.bottom)
            continue;
        const int32_t sy = sourceY + int32_t(int64_t(row) * sourceHeight / height);
        for (int32_t column = 0; column < width; ++column) {
            const int32_t dx = x + column;
            if (dx < area.left || dx >= area.right)
                continue;
            const int32_t sx = sourceX + int32_t(int64_t(column) * sourceWidth / width);
            BlendRow(to.PixelAt(dx, dy), from.PixelAt(sx, sy), 1, blend);
        }
    }
    return true;
}

bool FillRect(DeviceContext& destination, const Rect& rect, const Brush& brush) {
    if (!HasPixels(destination))
        return false;
    const Rect area = destination.GetDrawableArea();
    const int32_t left = std::max(rect.left, area.left), right = std::min(rect.right, area.right);
    const int32_t top = std::max(rect.top, area.top), bottom = std::min(rect.bottom, area.bottom);
    if (right <= left || bottom <= top)
        return true;
    Bitmap& to = *destination.GetBitmap();
    if (!brush.IsPattern()) {
        const uint32_t color = brush.GetColor();
        for (int32_t y = top; y < bottom; ++y) {
            uint8_t* p = to.PixelAt(left, y);
            for (int32_t x = left; x < right; ++x, p += 4)
                std::memcpy(p, &color, 4);
        }
        return true;
    }
    const Bitmap& pattern = brush.GetPattern();
    const int32_t pw = pattern.GetWidth(), ph = pattern.GetHeight();
    for (int32_t y = top; y < bottom; ++y) {
        const int32_t py = y % ph;
        for (int32_t x = left; x < right;) {
            const int32_t px = x % pw;
            const int32_t run = std::min(right - x, pw - px);
            std::memcpy(to.PixelAt(x, y), pattern.PixelAt(px, py), size_t(run) * 4);
            x += run;
        }
    }
    return true;
}

bool FillPixels(DeviceContext& destination, const Rect& rect, uint32_t bgra) {
    if (!HasPixels(destination))
        return false;
    const Rect area = destination.GetDrawableArea();
    const int32_t left = std::max(rect.left, area.left), right = std::min(rect.right, area.right);
    const int32_t top = std::max(rect.top, area.top), bottom = std::min(rect.bottom, area.bottom);
    Bitmap& to = *destination.GetBitmap();
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* p = to.PixelAt(left, y);
        for (int32_t x = left; x < right; ++x, p += 4)
            std::memcpy(p, &bgra, 4);
    }
    return true;
}

} // namespace Platform::Gui2d
