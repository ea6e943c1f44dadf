#include "platform/gui2d/pngimage.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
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

bool WriteRgbaPng(const std::string& path, int32_t width, int32_t height,
                  const std::function<void(int32_t y, uint8_t* row)>& fillRow)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(width) * 4);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        fillRow(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

} // namespace Platform::Gui2d
