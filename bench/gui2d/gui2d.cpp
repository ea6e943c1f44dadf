// The 2D layer's hot paths beside their peers: AlphaBlend of a full 680x440 surface
// beside pixman's OVER with a solid mask, and text out of a 2 KB paragraph beside a
// bare FreeType load-and-render loop over the same glyphs.

#include "platform/gui2d/font.h"
#include "platform/gui2d/surface.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <random>
#include <string>

using namespace Platform::Gui2d;

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 440;

void FillPremultiplied(Bitmap& bitmap, uint32_t seed) {
    std::mt19937 random(seed);
    uint8_t* p = bitmap.GetBits();
    for (int i = 0; i < bitmap.GetWidth() * bitmap.GetHeight(); ++i, p += 4) {
        const uint32_t a = random() & 0xFF;
        p[3] = uint8_t(a);
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t((random() & 0xFF) * a / 255);
    }
}

void BM_AlphaBlend(benchmark::State& state) {
    Bitmap source(kWidth, kHeight), destination(kWidth, kHeight);
    FillPremultiplied(source, 1);
    FillPremultiplied(destination, 2);
    DeviceContext from(&source), to(&destination);
    const BlendFunction blend{uint8_t(state.range(0)), true};
    for (auto _ : state) {
        AlphaBlend(to, 0, 0, kWidth, kHeight, from, 0, 0, kWidth, kHeight, blend);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_AlphaBlend)->Arg(255)->Arg(200);

void BM_AlphaBlendPixman(benchmark::State& state) {
    Bitmap source(kWidth, kHeight), destination(kWidth, kHeight);
    FillPremultiplied(source, 1);
    FillPremultiplied(destination, 2);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(source.GetBits()), kWidth * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                   reinterpret_cast<uint32_t*>(destination.GetBits()), kWidth * 4);
    const uint16_t alpha = uint16_t(state.range(0) * 257);
    const pixman_color_t color{0, 0, 0, alpha};
    pixman_image_t* mask = pixman_image_create_solid_fill(&color);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, state.range(0) == 255 ? nullptr : mask, dst, 0, 0, 0, 0, 0, 0,
                                 kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_AlphaBlendPixman)->Arg(255)->Arg(200);

std::u16string Paragraph() {
    const std::u16string sentence = u"The quick brown fox jumps over the lazy dog, then rests by the river. ";
    std::u16string text;
    while (text.size() < 2048)
        text += sentence;
    text.resize(2048);
    return text;
}

constexpr size_t kLine = 80;

void BM_TextOut(benchmark::State& state) {
    auto font = Font::Create(FontRequest{"Arial", 14, 400});
    if (!font) {
        state.SkipWithError("no font");
        return;
    }
    Bitmap surface(kWidth, kHeight);
    DeviceContext dc(&surface);
    dc.SelectFont(font.get());
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.SetTextColor(MakeColor(255, 255, 255));
    const std::u16string text = Paragraph();
    for (auto _ : state) {
        for (size_t at = 0, line = 0; at < text.size(); at += kLine, ++line)
            TextOut(dc, 0, int32_t(line) * 16, text.data() + at, std::min(kLine, text.size() - at));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_TextOut);

// The same glyphs loaded and rendered by FreeType on every draw, blended by coverage.
void BM_TextOutBareFreeType(benchmark::State& state) {
    auto font = Font::Create(FontRequest{"Arial", 14, 400});
    FT_Library library;
    FT_Face face;
    if (!font || FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("no font");
        return;
    }
    if (FT_New_Face(library, font->GetFilePath().c_str(), 0, &face) != 0) {
        state.SkipWithError("no face");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 13);
    Bitmap surface(kWidth, kHeight);
    const std::u16string text = Paragraph();
    for (auto _ : state) {
        for (size_t at = 0, line = 0; at < text.size(); at += kLine, ++line) {
            int pen = 0;
            const int baseline = int(line) * 16 + 12;
            for (size_t i = at; i < std::min(at + kLine, text.size()); ++i) {
                if (FT_Load_Char(face, text[i], FT_LOAD_RENDER) != 0)
                    continue;
                const FT_GlyphSlot slot = face->glyph;
                for (unsigned y = 0; y < slot->bitmap.rows; ++y) {
                    const int py = baseline - slot->bitmap_top + int(y);
                    if (py < 0 || py >= kHeight)
                        continue;
                    for (unsigned x = 0; x < slot->bitmap.width; ++x) {
                        const int px = pen + slot->bitmap_left + int(x);
                        if (px < 0 || px >= kWidth)
                            continue;
                        const uint32_t c = slot->bitmap.buffer[y * unsigned(slot->bitmap.pitch) + x];
                        uint8_t* p = surface.PixelAt(px, py);
                        for (int k = 0; k < 3; ++k)
                            p[k] = uint8_t((p[k] * (255 - c) + 255 * c + 127) / 255);
                    }
                }
                pen += int(slot->advance.x >> 6);
            }
        }
        benchmark::ClobberMemory();
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_TextOutBareFreeType);

} // namespace
