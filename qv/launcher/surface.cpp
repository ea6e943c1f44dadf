#include "qv/launcher/surface.h"

#include <cstring>

namespace qv::launcher {

namespace Gui = Platform::Gui2d;

Surface::Surface(int32_t width, int32_t height) : myBitmap(width, height), myDC(&myBitmap)
{
}

void Surface::Clear()
{
    if (HasBitmap())
        std::memset(GetPixels(), 0, GetPixelCount() * 4);
}

uint8_t ConstantAlpha(float alpha)
{
    if (!(alpha > 0.0f))
        return 0;
    float scaled = alpha * 255.0f;
    return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

void BlendSurface(const Surface& source, Surface& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                  float alpha)
{
    if (!source.HasBitmap())
        return;
    if (width == -1 && height == -1) {
        width = source.GetWidth();
        height = source.GetHeight();
    } else {
        width = width > source.GetWidth() ? source.GetWidth() : width;
        height = height > source.GetHeight() ? source.GetHeight() : height;
    }
    Gui::AlphaBlend(destination.GetDC(), x, y, width, height, source.GetDC(), 0, 0, width, height,
                    Gui::BlendFunction{ConstantAlpha(alpha), true});
}

void CopySurface(const Surface& source, Gui::DeviceContext& destination)
{
    Gui::BitBlt(destination, 0, 0, source.GetWidth(), source.GetHeight(), source.GetDC(), 0, 0);
}

void Premultiply(Surface& surface)
{
    uint8_t* p = surface.GetPixels();
    if (!p)
        return;
    for (size_t i = 0, n = surface.GetPixelCount(); i < n; ++i, p += 4) {
        const uint32_t a = p[3];
        p[0] = uint8_t(p[0] * a / 255);
        p[1] = uint8_t(p[1] * a / 255);
        p[2] = uint8_t(p[2] * a / 255);
    }
}

void AlphaFromBlue(const Surface& source, Surface& destination)
{
    if (!source.HasBitmap() || !destination.HasBitmap() || source.GetPixelCount() != destination.GetPixelCount())
        return;
    const uint8_t* from = source.GetPixels();
    uint8_t* to = destination.GetPixels();
    for (size_t i = 0, n = source.GetPixelCount(); i < n; ++i)
        to[i * 4 + 3] = from[i * 4];
}

} // namespace qv::launcher
