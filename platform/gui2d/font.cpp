#include "platform/gui2d/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace Platform::Gui2d {

namespace {

// The face every missing family falls back to.
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr int32_t kDefaultHeight = 16;
constexpr int32_t kBoldWeight = 600;
constexpr uint8_t kKoreanCharset = 130;
constexpr uint8_t kChineseCharset = 136;

struct FontLibrary {
    FT_Library freetype = nullptr;
    FcConfig* config = nullptr;
};

// Created on the first font and kept to the end of the process: faces of fonts that
// outlive the layer still point into it.
FontLibrary* GetLibrary() {
    static FontLibrary* library = nullptr;
    if (!library)
        library = new FontLibrary;
    return library;
}

FontLibrary* OpenLibrary() {
    FontLibrary* library = GetLibrary();
    if (!library->freetype && FT_Init_FreeType(&library->freetype) != 0) {
        library->freetype = nullptr;
        Log(LogLevel::Error, "fonts: FreeType does not start");
        return nullptr;
    }
    if (!library->config) {
        library->config = FcInitLoadConfigAndFonts();
        if (!library->config) {
            Log(LogLevel::Error, "fonts: fontconfig does not start");
            return nullptr;
        }
    }
    return library;
}

struct FaceFile {
    std::string path;
    int index = 0;
    std::string family;
    std::string style;
    bool familyMatched = false;
};

bool FindFace(FcConfig* config, const std::string& family, bool bold, bool italic, FaceFile* out) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        out->path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &out->index) != FcResultMatch)
            out->index = 0;
        FcChar8* name = nullptr;
        out->familyMatched = false;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (i == 0)
                out->family = reinterpret_cast<const char*>(name);
            if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) {
                out->family = reinterpret_cast<const char*>(name);
                out->familyMatched = true;
            }
        }
    }
    FcPatternDestroy(match);
    return found;
}

void DecodeUtf16(const char16_t* text, size_t length, std::vector<char32_t>* out) {
    out->clear();
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out->push_back(c);
    }
}

} // namespace

struct Font::Impl {
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    double pixelsPerUnit = 0;
    int32_t underlineOffset = 0; // below the baseline
    int32_t underlineThickness = 1;
    int32_t strikeOffset = 0;    // above the baseline
    int32_t strikeThickness = 1;

    struct Glyph {
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t rows = 0;
        int32_t advance = 0;
        std::vector<uint8_t> coverage;
    };
    std::unordered_map<char32_t, Glyph> glyphs;
    std::vector<char32_t> codePoints;

    const Glyph& GetGlyph(char32_t code) {
        auto it = glyphs.find(code);
        if (it != glyphs.end())
            return it->second;
        Glyph glyph;
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (synthItalic)
                FT_GlyphSlot_Oblique(slot);
            if (synthBold)
                FT_GlyphSlot_Embolden(slot);
            glyph.advance = int32_t((slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                const FT_Bitmap& bitmap = slot->bitmap;
                glyph.left = slot->bitmap_left;
                glyph.top = slot->bitmap_top;
                glyph.width = int32_t(bitmap.width);
                glyph.rows = int32_t(bitmap.rows);
                glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.rows));
                for (int32_t y = 0; y < glyph.rows; ++y)
                    std::copy_n(bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, glyph.width,
                                glyph.coverage.data() + size_t(y) * size_t(glyph.width));
            }
        }
        return glyphs.emplace(code, std::move(glyph)).first->second;
    }
};

std::string MapFaceName(const std::string& face, uint8_t charset) {
    struct Entry {
        const char* asked;
        const char* family;
    };
    static const Entry kTable[] = {
        {"Arial", "Liberation Sans"},
        {"Verdana", "DejaVu Sans"},
        {"Calibri", "Carlito"},
        {"Calibri Bold", "Carlito"},
    };
    if (strcasecmp(face.c_str(), "Arial Unicode MS") == 0) {
        if (charset == kKoreanCharset)
            return "Noto Sans CJK KR";
        if (charset == kChineseCharset)
            return "Noto Sans CJK TC";
        return "Noto Sans CJK SC";
    }
    for (const Entry& entry : kTable)
        if (strcasecmp(face.c_str(), entry.asked) == 0)
            return entry.family;
    return face;
}

std::unique_ptr<Font> Font::Create(const FontRequest& request) {
    FontLibrary* library = OpenLibrary();
    if (!library)
        return nullptr;
    const bool bold = request.weight >= kBoldWeight || strcasecmp(request.face.c_str(), "Calibri Bold") == 0;
    const std::string family = MapFaceName(request.face, request.charset);
    FaceFile file;
    bool fallback = false;
    if (!FindFace(library->config, family, bold, request.italic, &file) || !file.familyMatched) {
        Log(LogLevel::Warn, "fonts: no face \"%s\" (asked as \"%s\"), using %s", family.c_str(), request.face.c_str(),
            kFallbackFamily);
        fallback = true;
        if (!FindFace(library->config, kFallbackFamily, bold, request.italic, &file)) {
            Log(LogLevel::Error, "fonts: not even the fallback face %s is installed", kFallbackFamily);
            return nullptr;
        }
    }
    std::unique_ptr<Font> font(new Font);
    font->myImpl = std::make_unique<Impl>();
    Impl& impl = *font->myImpl;
    if (FT_New_Face(library->freetype, file.path.c_str(), file.index, &impl.face) != 0) {
        Log(LogLevel::Error, "fonts: cannot open %s", file.path.c_str());
        return nullptr;
    }
    FT_Face face = impl.face;
    font->myRequest = request;
    font->myFamily = face->family_name ? face->family_name : file.family;
    font->myStyle = face->style_name ? face->style_name : "";
    font->myPath = file.path;
    font->myFallback = fallback;
    impl.synthBold = bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    impl.synthItalic = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    double winAscent = face->ascender, winDescent = -face->descender;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    const double cellUnits = std::max(1.0, winAscent + winDescent);
    int32_t height = request.height == 0 ? kDefaultHeight : request.height;
    double ppem;
    TextMetrics& metrics = font->myMetrics;
    if (height > 0) {
        ppem = height * unitsPerEm / cellUnits;
        metrics.height = height;
    } else {
        ppem = -double(height);
        metrics.height = int32_t(std::lround(cellUnits * ppem / unitsPerEm));
    }
    impl.pixelsPerUnit = ppem / unitsPerEm;
    metrics.ascent = int32_t(std::lround(winAscent * impl.pixelsPerUnit));
    metrics.descent = metrics.height - metrics.ascent;
    metrics.averageCharWidth =
        int32_t(std::lround((os2 ? os2->xAvgCharWidth : unitsPerEm / 2) * impl.pixelsPerUnit));
    metrics.maxCharWidth = int32_t(std::lround(face->max_advance_width * impl.pixelsPerUnit));
    metrics.weight = request.weight;
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64)), 72, 72) != 0) {
        Log(LogLevel::Error, "fonts: %s cannot be scaled to %d", file.path.c_str(), request.height);
        return nullptr;
    }
    const double underlinePosition = face->underline_position ? -face->underline_position : unitsPerEm / 10;
    impl.underlineOffset = std::max<int32_t>(1, int32_t(std::lround(underlinePosition * impl.pixelsPerUnit)));
    impl.underlineThickness =
        std::max<int32_t>(1, int32_t(std::lround(face->underline_thickness * impl.pixelsPerUnit)));
    const double strikePosition = os2 && os2->yStrikeoutPosition ? os2->yStrikeoutPosition : winAscent * 0.3;
    impl.strikeOffset = int32_t(std::lround(strikePosition * impl.pixelsPerUnit));
    impl.strikeThickness = std::max<int32_t>(
        1, int32_t(std::lround((os2 && os2->yStrikeoutSize ? os2->yStrikeoutSize : face->underline_thickness) *
                               impl.pixelsPerUnit)));
    return font;
}

Font::~Font() {
    if (myImpl && myImpl->face)
        FT_Done_Face(myImpl->face);
}

Point Font::GetTextExtent(const char16_t* text, size_t length) {
    Point extent{0, myMetrics.height};
    if (!text)
        return extent;
    DecodeUtf16(text, length, &myImpl->codePoints);
    for (char32_t code : myImpl->codePoints)
        extent.x += myImpl->GetGlyph(code).advance;
    return extent;
}

namespace {

void BlendCoverage(uint8_t* pixel, const uint8_t color[3], uint32_t coverage) {
    if (coverage == 0)
        return;
    const uint32_t keep = 255 - coverage;
    for (int c = 0; c < 3; ++c)
        pixel[c] = uint8_t((pixel[c] * keep + color[c] * coverage + 127) / 255);
}

void DrawRule(Bitmap& bitmap, const Rect& area, int32_t left, int32_t right, int32_t top, int32_t thickness,
              const uint8_t color[3]) {
    for (int32_t y = std::max(top, area.top); y < std::min(top + thickness, area.bottom); ++y)
        for (int32_t x = std::max(left, area.left); x < std::min(right, area.right); ++x)
            BlendCoverage(bitmap.PixelAt(x, y), color, 255);
}

} // namespace

bool Font::TextOut(DeviceContext& dc, int32_t x, int32_t y, const char16_t* text, size_t length) {
    Bitmap* bitmap = dc.GetBitmap();
    if (!bitmap || bitmap->IsEmpty() || !text)
        return false;
    const int32_t width = GetTextExtent(text, length).x;
    const uint32_t align = dc.GetTextAlign();
    int32_t left = x;
    if ((align & TextAlign::Center) == TextAlign::Center)
        left = x - width / 2;
    else if (align & TextAlign::Right)
        left = x - width;
    int32_t baseline = y + myMetrics.ascent;
    if ((align & TextAlign::Baseline) == TextAlign::Baseline)
        baseline = y;
    else if (align & TextAlign::Bottom)
        baseline = y - myMetrics.descent;

    const Rect area = dc.GetDrawableArea();
    const uint32_t textColor = dc.GetTextColor();
    const uint8_t color[3] = {uint8_t(textColor >> 16), uint8_t(textColor >> 8), uint8_t(textColor)};
    if (dc.GetBackgroundMode() == BackgroundMode::Opaque) {
        const uint32_t back = dc.GetBackgroundColor();
        FillRect(dc, Rect{left, baseline - myMetrics.ascent, left + width, baseline + myMetrics.descent},
                 Brush::Solid(uint8_t(back), uint8_t(back >> 8), uint8_t(back >> 16)));
    }
    int32_t pen = left;
    // GetTextExtent above decoded the text into codePoints.
    for (char32_t code : myImpl->codePoints) {
        const Impl::Glyph& glyph = myImpl->GetGlyph(code);
        const int32_t gx = pen + glyph.left, gy = baseline - glyph.top;
        const int32_t x0 = std::max(gx, area.left), x1 = std::min(gx + glyph.width, area.right);
        const int32_t y0 = std::max(gy, area.top), y1 = std::min(gy + glyph.rows, area.bottom);
        for (int32_t py = y0; py < y1; ++py) {
            const uint8_t* row = glyph.coverage.data() + size_t(py - gy) * size_t(glyph.width);
            uint8_t* pixel = bitmap->PixelAt(x0, py);
            for (int32_t px = x0; px < x1; ++px, pixel += 4)
                BlendCoverage(pixel, color, row[px - gx]);
        }
        pen += glyph.advance;
    }
    if (myRequest.underline)
        DrawRule(*bitmap, area, left, left + width, baseline + myImpl->underlineOffset - myImpl->underlineThickness / 2,
                 myImpl->underlineThickness, color);
    if (myRequest.strikeOut)
        DrawRule(*bitmap, area, left, left + width, baseline - myImpl->strikeOffset - myImpl->strikeThickness / 2,
                 myImpl->strikeThickness, color);
    return true;
}

bool TextOut(DeviceContext& dc, int32_t x, int32_t y, const char16_t* text, size_t length) {
    Font* font = dc.GetFont();
    return font && font->TextOut(dc, x, y, text, length);
}

Point GetTextExtent(DeviceContext& dc, const char16_t* text, size_t length) {
    Font* font = dc.GetFont();
    return font ? font->GetTextExtent(text, length) : Point{0, 0};
}

bool GetTextMetrics(const DeviceContext& dc, TextMetrics* metrics) {
    Font* font = dc.GetFont();
    if (!font || !metrics)
        return false;
    *metrics = font->GetMetrics();
    return true;
}

} // namespace Platform::Gui2d
