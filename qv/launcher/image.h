#pragma once
// Pictures under the launcher's data folder: the lookup of a file (product folder
// first, then the default folder), and the image widget drawing one file. Decoded
// bitmaps are shared between all images of the same path through a process-wide
// cache; a path that failed to decode stays in the cache, without bitmap, for good.

#include <cstdint>

#include "platform/gui2d/surface.h"
#include "qv/common/str.h"
#include "qv/launcher/widget.h"

namespace qv::launcher {

// "data\<product id>\<name>" when the product id is not 0 and that file exists, else
// "data\default\<name>", with the "Cannot find image" box when that is missing too.
qv::common::Str8 ResolveImagePath(const char* name);
qv::common::Str8 ResolveImagePath(const char* name, uint32_t productId);

class Image : public Widget {
public:
    struct ImageCache {
        Platform::Gui2d::Bitmap* myBitmap = nullptr; // null when decoding failed
        Platform::Gui2d::DeviceContext myDC;
        int32_t myUseCount = 0;
    };

    // Empty (no file, size -1) for a null or empty path.
    explicit Image(const char* path = nullptr, bool alpha = false);
    ~Image() override;

    // On an image without a file: false when the file does not decode.
    bool Load(const char* path, bool alpha);
    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;

    bool IsLoaded() const { return myCache != nullptr; }
    bool HasAlphaChannel() const { return myHasAlphaChannel; }
    bool Blends() const { return myBlend; }
    const qv::common::Str8& GetPath() const { return myPath; }

    // The cache entry of a path, or null; and the number of entries.
    static const ImageCache* FindCacheEntry(const char* path);
    static int GetCacheCount();

private:
    ImageCache* myCache = nullptr;
    bool myBlend = false;
    bool myHasAlphaChannel = false;
    qv::common::Str8 myPath;
};

} // namespace qv::launcher
