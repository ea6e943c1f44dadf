#include "platform/gui2d/pngimage.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace Platform::Gui2d {

// libpng's simplified reader keeps its setjmp inside libpng: an error comes back as a
// failed call with a message, never as a jump across our frames.
bool DecodePng(const uint8_t* data, size_t size, Bitmap* bitmap, std::string* error) {
    bitmap->Reset(0, 0);
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (!data || size < 8)
        return fail("too short for a PNG");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        if (error)
            *error = image.message;
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > uint32_t(kMaxBitmapSide) ||
        image.height > uint32_t(kMaxBitmapSide) || uint64_t(image.width) * image.height > kMaxImagePixels) {
        png_image_free(&image);
        return fail("image size out of range");
    }
    image.format = PNG_FORMAT_BGRA;
    Bitmap decoded(int32_t(image.width), int32_t(image.height));
    if (decoded.IsEmpty()) {
        png_image_free(&image);
        return fail("out of memory");
    }
    if (!png_image_finish_read(&image, nullptr, decoded.GetBits(), 0, nullptr)) {
        if (error)
            *error = image.message;
        png_image_free(&image);
        return false;
    }
    uint8_t* p = decoded.GetBits();
    for (size_t i = 0, n = size_t(decoded.GetWidth()) * size_t(decoded.GetHeight()); i < n; ++i, p += 4) {
        const uint32_t a = p[3];
        if (a == 255)
            continue;
        p[0] = uint8_t(p[0] * a / 255);
        p[1] = uint8_t(p[1] * a / 255);
        p[2] = uint8_t(p[2] * a / 255);
    }
    *bitmap = std::move(decoded);
    return true;
}

std::unique_ptr<Bitmap> LoadImageFile(const std::string& path) {
    const std::string file = ToFilePath(path);
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        Log(LogLevel::Warn, "image: cannot open %s", file.c_str());
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (bytes.size() + got > kMaxImageFileSize) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(f);
    if (tooLarge) {
        Log(LogLevel::Warn, "image: %s is larger than %zu bytes", file.c_str(), kMaxImageFileSize);
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    std::string error;
    if (!DecodePng(bytes.data(), bytes.size(), bitmap.get(), &error)) {
        Log(LogLevel::Warn, "image: %s does not decode: %s", file.c_str(), error.c_str());
        return nullptr;
    }
    return bitmap;
}

} // namespace Platform::Gui2d
