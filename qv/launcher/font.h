#pragma once
// The launcher's font object: a face, style flags and a cell height. In Korean and
// Chinese the face becomes one that can show those scripts, at normal weight.

#include <cstdint>
#include <memory>

#include "qv/common/str.h"

namespace Platform::Gui2d {
class DeviceContext;
class Font;
} // namespace Platform::Gui2d

namespace qv::launcher {

class Font {
public:
    enum Flags : uint32_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };
    static constexpr int32_t kWeightBold = 700;
    static constexpr int32_t kWeightMedium = 500;
    static constexpr int32_t kWeightNormal = 400;
    static constexpr uint8_t kCharsetKorean = 130;
    static constexpr uint8_t kCharsetChinese = 136;
    static constexpr const char* kFallbackFace = "Arial Unicode MS";

    // The language decides the fallback face (the launcher's current one by default).
    Font(const char* face, uint32_t flags, int32_t size);
    Font(const char* face, uint32_t flags, int32_t size, const char* languageCode);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width of count characters in pixels (0 without a face).
    int32_t MeasureWidth(const char16_t* text, int count) const;
    // The cell height (tmHeight).
    int32_t GetHeight() const;
    void Select(Platform::Gui2d::DeviceContext& dc);
    void Restore(Platform::Gui2d::DeviceContext& dc);

    const qv::common::Str8& GetFace() const { return myFace; }
    uint32_t GetFlags() const { return myFlags; }
    int32_t GetSize() const { return mySize; }
    int32_t GetWeight() const { return myWeight; }
    uint8_t GetCharset() const { return myCharset; }
    Platform::Gui2d::Font* GetPlatformFont() const { return myFont.get(); }

private:
    std::unique_ptr<Platform::Gui2d::Font> myFont;
    Platform::Gui2d::Font* myPrevious = nullptr;
    qv::common::Str8 myFace;
    uint32_t myFlags;
    int32_t mySize;
    int32_t myWeight = kWeightMedium;
    uint8_t myCharset = 0;
};

// The process-wide default font ("Verdana", bold, 13), made by the launcher's start-up
// and installed here; null when none is.
void InstallDefaultFont(Font* font);
Font* GetDefaultFont();

} // namespace qv::launcher
