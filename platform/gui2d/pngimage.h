#pragma once
// PNG images decoded to 32 bpp premultiplied BGRA (what a bitmap drawn over a fully
// transparent background holds); opaque images get alpha 255.

#include "platform/gui2d/surface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform::Gui2d {

// Largest PNG file the loader reads, and the most pixels an image may have (64 MiB
// decoded), so a tiny file cannot ask for a huge bitmap.
constexpr size_t kMaxImageFileSize = 64u << 20;
constexpr uint64_t kMaxImagePixels = 16u << 20;

// False, with the bitmap left empty and the reason in error (when given), for bytes
// that are not a whole, valid PNG or that exceed kMaxBitmapSide or kMaxImagePixels.
bool DecodePng(const uint8_t* data, size_t size, Bitmap* bitmap, std::string* error = nullptr);
// Reads and decodes a file ('\' in the path is '/'); null, logged at WARN, when the
// file is missing, too large or does not decode.
std::unique_ptr<Bitmap> LoadImageFile(const std::string& path);
// Writes an 8-bit straight-alpha RGBA PNG, creating the file's folder; fillRow fills one
// row of width * 4 bytes. False when the file cannot be written.
bool WriteRgbaPng(const std::string& path, int32_t width, int32_t height,
                  const std::function<void(int32_t y, uint8_t* row)>& fillRow);

} // namespace Platform::Gui2d
