#pragma once
// Fonts through FreeType, found by family name through fontconfig. A positive height
// is the cell height (the face's ascent + descent scaled to it), a negative one the
// character height; weights from 600 up take the Bold face.

#include "platform/gui2d/surface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Gui2d {

struct FontRequest {
    std::string face;      // family name as the launcher's pages give it ("Arial", "Verdana")
    int32_t height = 0;    // > 0 cell height, < 0 character height, 0 a default of 16
    int32_t weight = 400;  // 100..900
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charset = 0;   // picks the CJK face for the Korean (130) and Chinese (136) sets
};

class Font {
public:
    // Null when no face at all can be opened (not even the fallback); logged.
    static std::unique_ptr<Font> Create(const FontRequest& request);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const FontRequest& GetRequest() const { return myRequest; }
    // The face actually used ("Liberation Sans" / "Bold"), for logs and tests.
    const std::string& GetFamilyName() const { return myFamily; }
    const std::string& GetStyleName() const { return myStyle; }
    const std::string& GetFilePath() const { return myPath; }
    bool IsFallback() const { return myFallback; }

    TextMetrics GetMetrics() const { return myMetrics; }
    // Width and height of the text's cell run; the width of "" is 0.
    Point GetTextExtent(const char16_t* text, size_t length);

    // Draws the text at (x, y) in the DC's text colour under its alignment and clip;
    // coverage blends the colour into the pixels, alpha bytes stay as they were. An
    // opaque background mode first fills the text's cell with the background colour.
    bool TextOut(DeviceContext& dc, int32_t x, int32_t y, const char16_t* text, size_t length);

    struct Impl;

private:
    Font() = default;
    FontRequest myRequest;
    std::string myFamily;
    std::string myStyle;
    std::string myPath;
    bool myFallback = false;
    TextMetrics myMetrics{};
    std::unique_ptr<Impl> myImpl;
};

// Text out and extent through the font selected into the DC (none: nothing drawn, 0).
bool TextOut(DeviceContext& dc, int32_t x, int32_t y, const char16_t* text, size_t length);
Point GetTextExtent(DeviceContext& dc, const char16_t* text, size_t length);
bool GetTextMetrics(const DeviceContext& dc, TextMetrics* metrics);

// The family a face name of the pages' is served by ("Arial" -> "Liberation Sans").
std::string MapFaceName(const std::string& face, uint8_t charset);

} // namespace Platform::Gui2d
