#include "platform/gui2d/surface.h"

#include <algorithm>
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

void BlendRow(uint8_t* d, const uint8_t* s, int32_t count, BlendFunction blend) {
    // One rounding of the exact value: dst = src*SCA/255 + dst*(1 - srcA*SCA/255^2).
    const uint32_t sca = blend.constantAlpha;
    if (sca == 0)
        return;
    if (!blend.sourceAlpha) {
        const uint32_t keep = 255 - sca;
        for (int32_t i = 0; i < count * 4; ++i)
            d[i] = uint8_t((s[i] * sca + d[i] * keep + 127) / 255);
        return;
    }
    if (sca == 255) {
        for (int32_t i = 0; i < count; ++i, d += 4, s += 4) {
            const uint32_t a = s[3];
            if (a == 0)
                continue;
            if (a == 255) {
                std::memcpy(d, s, 4);
                continue;
            }
            const uint32_t keep = 255 - a;
            // A source that is not premultiplied could pass 255: saturate.
            for (int c = 0; c < 4; ++c)
                d[c] = uint8_t(std::min<uint32_t>(255, (s[c] * 255 + d[c] * keep + 127) / 255));
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i, d += 4, s += 4) {
        const uint32_t keep = 65025 - uint32_t(s[3]) * sca;
        for (int c = 0; c < 4; ++c)
            d[c] = uint8_t(std::min<uint32_t>(255, (s[c] * sca * 255 + d[c] * keep + 32512) / 65025));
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
