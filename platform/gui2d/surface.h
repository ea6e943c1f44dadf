#pragma once
// 32-bit drawing surfaces, device contexts and their blits. Pixels are B, G, R, A bytes,
// rows top-down, no padding; callers reach them only through the blits, so row order
// is not observable from outside.

#include "platform/gui2d/gui2d.h"

#include <cstdint>
#include <vector>

namespace Platform::Gui2d {

class Font;

// A 32 bpp bitmap (the layer's DIB section). A failed allocation leaves it empty.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int32_t width, int32_t height);

    bool IsEmpty() const { return myPixels.empty(); }
    int32_t GetWidth() const { return myWidth; }
    int32_t GetHeight() const { return myHeight; }
    int32_t GetBitsPerPixel() const { return 32; }
    uint8_t* GetBits() { return myPixels.empty() ? nullptr : myPixels.data(); }
    const uint8_t* GetBits() const { return myPixels.empty() ? nullptr : myPixels.data(); }
    uint8_t* PixelAt(int32_t x, int32_t y) { return myPixels.data() + (size_t(y) * size_t(myWidth) + size_t(x)) * 4; }
    const uint8_t* PixelAt(int32_t x, int32_t y) const {
        return myPixels.data() + (size_t(y) * size_t(myWidth) + size_t(x)) * 4;
    }
    // Resizes to width x height, all pixels zero; false (and empty) when the size is
    // not positive or too large.
    bool Reset(int32_t width, int32_t height);

private:
    int32_t myWidth = 0;
    int32_t myHeight = 0;
    std::vector<uint8_t> myPixels;
};

// Largest side of a bitmap; bigger requests (and PNGs) are refused.
constexpr int32_t kMaxBitmapSide = 16384;

// A brush is a solid colour or a pattern (a copy of a bitmap, tiled from the bitmap's 0,0).
class Brush {
public:
    static Brush Solid(uint8_t red, uint8_t green, uint8_t blue);
    static Brush Pattern(const Bitmap& bitmap);
    bool IsPattern() const { return !myPattern.IsEmpty(); }
    const Bitmap& GetPattern() const { return myPattern; }
    uint32_t GetColor() const { return myColor; } // B, G, R, A in memory order

private:
    uint32_t myColor = 0xFF000000u;
    Bitmap myPattern;
};

enum class BackgroundMode { Transparent = 1, Opaque = 2 };

// Text alignment bits: horizontal and vertical reference of the text out point.
namespace TextAlign {
constexpr uint32_t Left = 0;
constexpr uint32_t Top = 0;
constexpr uint32_t Right = 2;
constexpr uint32_t Center = 6;
constexpr uint32_t Bottom = 8;
constexpr uint32_t Baseline = 24;
} // namespace TextAlign

struct TextMetrics {
    int32_t height;   // cell height: ascent + descent
    int32_t ascent;
    int32_t descent;
    int32_t averageCharWidth;
    int32_t maxCharWidth;
    int32_t weight;
};

// A device context: the bitmap it draws into and its drawing state. A DC without a
// bitmap draws nothing. The objects selected into it are not owned.
class DeviceContext {
public:
    DeviceContext() = default;
    explicit DeviceContext(Bitmap* target) : myBitmap(target) {}

    // Each returns the object it replaces.
    Bitmap* SelectBitmap(Bitmap* bitmap);
    Font* SelectFont(Font* font);
    const Brush* SelectBrush(const Brush* brush);
    Bitmap* GetBitmap() const { return myBitmap; }
    Font* GetFont() const { return myFont; }
    const Brush* GetBrush() const { return myBrush; }

    // Colours as 0x00BBGGRR (red in the low byte), like the colour values pages hold.
    uint32_t SetTextColor(uint32_t color);
    uint32_t GetTextColor() const { return myTextColor; }
    uint32_t SetBackgroundColor(uint32_t color);
    uint32_t GetBackgroundColor() const { return myBackgroundColor; }
    BackgroundMode SetBackgroundMode(BackgroundMode mode);
    BackgroundMode GetBackgroundMode() const { return myBackgroundMode; }
    uint32_t SetTextAlign(uint32_t align);
    uint32_t GetTextAlign() const { return myTextAlign; }

    // Rectangle clip in DC coordinates; null removes it.
    void SetClipRect(const Rect* clip);
    bool HasClip() const { return myHasClip; }
    // The area drawing may touch: the bitmap's bounds, cut by the clip.
    Rect GetDrawableArea() const;

private:
    Bitmap* myBitmap = nullptr;
    Font* myFont = nullptr;
    const Brush* myBrush = nullptr;
    uint32_t myTextColor = 0;
    uint32_t myBackgroundColor = 0x00FFFFFFu;
    BackgroundMode myBackgroundMode = BackgroundMode::Opaque;
    uint32_t myTextAlign = 0;
    bool myHasClip = false;
    Rect myClip{};
};

inline constexpr uint32_t MakeColor(uint8_t red, uint8_t green, uint8_t blue) {
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
}

// Blend of the source over the destination. constantAlpha (SCA) scales the whole
// source; with sourceAlpha the source holds premultiplied per-pixel alpha:
//   dst = src*SCA/255 + dst*(1 - srcA*SCA/255^2),
// without it dst = src*SCA/255 + dst*(255-SCA)/255; in bytes, each product rounded.
struct BlendFunction {
    uint8_t constantAlpha = 255;
    bool sourceAlpha = true;
};

// Copy of a rectangle (SRCCOPY). False when either DC has no bitmap or the size is
// not positive; draws nothing then.
bool BitBlt(DeviceContext& destination, int32_t x, int32_t y, int32_t width, int32_t height,
            const DeviceContext& source, int32_t sourceX, int32_t sourceY);
// Blend with stretching by nearest pixel when the sizes differ. False on a missing
// bitmap, a non-positive size or a source rectangle outside the source bitmap.
bool AlphaBlend(DeviceContext& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                const DeviceContext& source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                int32_t sourceHeight, BlendFunction blend);
// Fills with the brush (solid or pattern), opaque; alpha bytes become 255 for a solid
// brush and the pattern's alpha for a pattern.
bool FillRect(DeviceContext& destination, const Rect& rect, const Brush& brush);
// Sets every pixel of the rectangle to the same B, G, R, A value (clears).
bool FillPixels(DeviceContext& destination, const Rect& rect, uint32_t bgra);

// The raw blend loops over rows, shared with the benchmarks.
void BlendRow(uint8_t* destination, const uint8_t* source, int32_t count, BlendFunction blend);

} // namespace Platform::Gui2d
