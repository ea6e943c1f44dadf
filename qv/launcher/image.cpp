#include "qv/launcher/image.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/pngimage.h"
#include "qv/common/hashtable.h"
#include "qv/launcher/gamestartsettings.h"
#include "qv/launcher/surface.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::Str8;

namespace {

using ImageCacheTable = qv::common::HashTable<const char*, Image::ImageCache*>;

// The process's image cache: made on first use, never destroyed.
ImageCacheTable& TheImageCache()
{
    static ImageCacheTable* theCache = new ImageCacheTable;
    return *theCache;
}

bool ImageFileExists(const Str8& path)
{
    std::error_code error;
    return std::filesystem::exists(Gui::ToFilePath(path.GetBuffer()), error);
}

} // namespace

Str8 ResolveImagePath(const char* name)
{
    return ResolveImagePath(name, uint32_t(GameStartSettings::GetInstance()->GetProductId()));
}

Str8 ResolveImagePath(const char* name, uint32_t productId)
{
    Str8 candidate;
    if (productId != 0) {
        candidate.Format("data\\%u\\%s", productId, name ? name : "");
        if (ImageFileExists(candidate))
            return candidate;
    }
    candidate = "data\\default\\";
    candidate.Append(name ? name : "");
    if (!ImageFileExists(candidate))
        Gui::ShowMessageBox(0, candidate.GetBuffer(), "Cannot find image", Gui::BoxFlag::Ok);
    return candidate;
}

Image::Image(const char* path, bool alpha)
{
    if (path && *path)
        Load(path, alpha);
}

Image::~Image()
{
    if (myCache && --myCache->myUseCount == 0) {
        TheImageCache().Remove(myPath.GetBuffer());
        delete myCache->myBitmap;
        delete myCache;
    }
}

bool Image::Load(const char* path, bool alpha)
{
    if (myCache || !path)
        return false;
    ImageCacheTable& cache = TheImageCache();
    ImageCache* entry = nullptr;
    if (!cache.Get(path, entry)) {
        entry = new ImageCache;
        std::unique_ptr<Gui::Bitmap> decoded = Gui::LoadImageFile(path);
        entry->myBitmap = decoded.release();
        entry->myDC.SelectBitmap(entry->myBitmap);
        cache.Set(path, entry);
    }
    if (!entry->myBitmap)
        return false;
    ++entry->myUseCount;
    myCache = entry;
    myPath = path;
    SetRect(Rect{myX, myY, entry->myBitmap->GetWidth(), entry->myBitmap->GetHeight()});
    myHasAlphaChannel = entry->myBitmap->GetBitsPerPixel() == 32;
    if (alpha)
        myBlend = true;
    return true;
}

void Image::DrawContent(Surface& surface)
{
    if (!myCache || !myCache->myBitmap)
        return;
    const Rect r = GetAbsoluteRect();
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t x = r.x;
    int32_t y = r.y;
    if (x < 0) {
        sourceX = std::min(r.width, -x);
        x = 0;
    }
    if (y < 0) {
        sourceY = std::min(r.height, -y);
        y = 0;
    }
    // The source never reaches past the bitmap, whatever size the rectangle was given.
    const int32_t width = std::min(r.width - sourceX, myCache->myBitmap->GetWidth() - sourceX);
    const int32_t height = std::min(r.height - sourceY, myCache->myBitmap->GetHeight() - sourceY);
    if (width <= 0 || height <= 0)
        return;
    if (myBlend) {
        const float alpha = GetEffectiveAlpha();
        const uint8_t constant = alpha >= 0.99f ? 255 : ConstantAlpha(alpha);
        Gui::AlphaBlend(surface.GetDC(), x, y, width, height, myCache->myDC, sourceX, sourceY, width, height,
                        Gui::BlendFunction{constant, myHasAlphaChannel});
    } else {
        Gui::BitBlt(surface.GetDC(), x, y, width, height, myCache->myDC, sourceX, sourceY);
    }
}

void Image::DrawContentTiled(Surface& surface, int32_t width, int32_t height)
{
    const Rect saved = GetRect();
    if (saved.width > 0) {
        for (int32_t offset = 0; offset < width; offset += saved.width) {
            SetRect(Rect{saved.x + offset, saved.y, std::min(saved.width, width - offset), saved.height});
            DrawContent(surface);
        }
    }
    if (height > 0 && saved.height > 0) {
        for (int32_t offset = 0; offset < height; offset += saved.height) {
            SetRect(Rect{saved.x, saved.y + offset, saved.width, std::min(saved.height, height - offset)});
            DrawContent(surface);
        }
    }
    SetRect(saved);
}

const Image::ImageCache* Image::FindCacheEntry(const char* path)
{
    ImageCache* entry = nullptr;
    return TheImageCache().Get(path, entry) ? entry : nullptr;
}

int Image::GetCacheCount()
{
    return TheImageCache().Count();
}

} // namespace qv::launcher
