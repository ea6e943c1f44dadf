#pragma once
// A 32-bit drawing surface (B, G, R, A bytes) with its device context, and the blits
// the widgets share. A surface whose allocation failed has no bitmap and draws nothing.

#include <cstdint>

#include "platform/gui2d/surface.h"

namespace qv::launcher {

class Surface {
public:
    Surface(int32_t width, int32_t height);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool HasBitmap() const { return !myBitmap.IsEmpty(); }
    int32_t GetWidth() const { return myBitmap.GetWidth(); }
    int32_t GetHeight() const { return myBitmap.GetHeight(); }
    uint8_t* GetPixels() { return myBitmap.GetBits(); }
    const uint8_t* GetPixels() const { return myBitmap.GetBits(); }
    size_t GetPixelCount() const { return size_t(GetWidth()) * size_t(GetHeight()); }
    Platform::Gui2d::DeviceContext& GetDC() { return myDC; }
    const Platform::Gui2d::DeviceContext& GetDC() const { return myDC; }
    Platform::Gui2d::Bitmap& GetBitmap() { return myBitmap; }
    const Platform::Gui2d::Bitmap& GetBitmap() const { return myBitmap; }
    // Every pixel to 0 (transparent black).
    void Clear();

private:
    Platform::Gui2d::Bitmap myBitmap;
    Platform::Gui2d::DeviceContext myDC;
};

// Constant alpha of a blend: alpha x 255 truncated, capped at 255 (negative: 0).
uint8_t ConstantAlpha(float alpha);
// Source over destination at x, y with per-pixel alpha; width and height of -1 mean the
// source's full size, other sizes are clamped to it.
void BlendSurface(const Surface& source, Surface& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                  float alpha);
// The source's full size to 0,0 of the destination DC.
void CopySurface(const Surface& source, Platform::Gui2d::DeviceContext& destination);
// Blue, green and red of every pixel x alpha / 255, truncated.
void Premultiply(Surface& surface);
// Every alpha byte of destination := the blue byte of the same pixel of source; nothing
// when the pixel counts differ.
void AlphaFromBlue(const Surface& source, Surface& destination);

} // namespace qv::launcher
