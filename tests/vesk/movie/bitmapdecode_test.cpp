#include "vesk/core/coreplayer.h"
#include "vesk/fuzz/veskfuzz.h"
#include "vesk/movie/jpegdecoder.h"
#include "vesk/movie/moviestream.h"
#include "vesk/support/hostmemory.h"
#include "vesk/support/memoryhostservices.h"
#include "vesk/system/playermemory.h"
#include "vesk/vesklibrary.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using namespace Vesk;

// The pixel allocations of one test fail: a given number of times, or always.
struct BigAllocations {
    static int32_t& FailuresLeft() {
        static int32_t left = 0;
        return left;
    }
    static constexpr size_t kBig = 4000;
    static void* Alloc(size_t size, uint32_t alignment, void*, const AllocTag*) {
        if (size >= kBig && FailuresLeft() != 0) {
            if (FailuresLeft() > 0)
                --FailuresLeft();
            return nullptr;
        }
        return std::aligned_alloc(alignment < 8 ? 8 : alignment, ((size ? size : 1) + 15) & ~size_t(15));
    }
    static void Free(void* block) { std::free(block); }
};

class BitmapDecode : public ::testing::Test {
protected:
    BitmapDecode() {
        VeskResult r;
        BigAllocations::FailuresLeft() = 0;
        VeskLibrary::SetAllocator(&r, BigAllocations::Alloc, BigAllocations::Free);
        VeskLibrary::Init(&r);
        player.hostServices = &host;
        player.levelZero = &movie;
    }
    ~BitmapDecode() override {
        // Everything the player allocated goes back before the library stops.
        ownedMovie.reset();
        ownedPlayer.reset();
        while (VeskLibrary::IsInitialized())
            VeskLibrary::Shutdown();
        VeskResult r;
        VeskLibrary::SetAllocator(&r, nullptr, nullptr);
    }

    // A fresh movie for the next load of the same test.
    void TearDownMovie() {
        ownedMovie->~MovieStream();
        new (ownedMovie.get()) MovieStream(&player);
        player.levelZero = &movie;
        player.lastError = 0;
        player.errorReports = 0;
    }
    // Loads the movie and defines everything in it.
    void Load(const std::vector<uint8_t>& bytes) {
        data = bytes;
        ASSERT_EQ(movie.StartMovie(data.data(), static_cast<int32_t>(data.size()), MovieStream::kBorrow) & 0xFF, 1);
        movie.GotoFrame(movie.frameCount - 1, false);
    }
    void Load(const std::string& description) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(SwfGen::Compile(description, &bytes, &error)) << error;
        Load(bytes);
    }
    BitmapCore* Decode(int32_t id) {
        CharacterDef* c = movie.FindCharacter(id);
        EXPECT_NE(c, nullptr);
        if (c == nullptr)
            return nullptr;
        movie.DecodeBitmap(c);
        return &c->u.bitmap;
    }
    static uint32_t Pixel(const BitmapCore* b, int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, b->storage + static_cast<int64_t>(y) * b->rowBytes + 4 * x, 4);
        return v; // 0xAARRGGBB from bytes B, G, R, A
    }
    static bool Near(uint32_t a, uint32_t b, int32_t tolerance) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int32_t d = static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF);
            if (d > tolerance || d < -tolerance)
                return false;
        }
        return true;
    }

    VeskTest::MemoryHostServices host;
    std::unique_ptr<CorePlayer> ownedPlayer{new CorePlayer};
    CorePlayer& player = *ownedPlayer;
    std::unique_ptr<MovieStream> ownedMovie{new MovieStream(&player)};
    MovieStream& movie = *ownedMovie;
    std::vector<uint8_t> data;
};

TEST_F(BitmapDecode, LosslessGoldens) {
    Load("lossless 1 3 33 17\nlossless 2 4 31 9\nlossless 3 5 19 7\nlossless2 4 3 20 20\nlossless2 5 5 13 11\n"
         "showframe\nend\n");
    struct Row {
        int32_t id;
        uint8_t format;
        int32_t w;
        int32_t h;
        bool alpha;
    };
    const Row rows[] = {{1, 3, 33, 17, false}, {2, 4, 31, 9, false}, {3, 5, 19, 7, false}, {4, 3, 20, 20, true},
                        {5, 5, 13, 11, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const BitmapCore* b = Decode(row.id);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->storage, nullptr);
        EXPECT_EQ(b->format, row.format);
        EXPECT_EQ(b->width, row.w);
        EXPECT_EQ(b->height, row.h);
        EXPECT_EQ(b->hasAlpha, row.alpha ? 1 : 0);
        EXPECT_EQ(b->lockCount, 0);
        EXPECT_EQ(b->rowBytes, BitmapCore::RowBytesFor(row.format, row.w));
        for (int32_t y = 0; y < row.h; ++y)
            for (int32_t x = 0; x < row.w; ++x) {
                const uint8_t* at = b->storage + static_cast<int64_t>(y) * b->rowBytes;
                const uint32_t p = SwfGen::PatternPixel(x, y);
                if (row.format == 3) {
                    ASSERT_EQ(at[x], SwfGen::PatternIndex(x, y, 16));
                } else if (row.format == 4) {
                    const uint16_t want = static_cast<uint16_t>(((p >> 19) & 0x1F) << 10 | ((p >> 11) & 0x1F) << 5 |
                                                                ((p >> 3) & 0x1F));
                    uint16_t got;
                    std::memcpy(&got, at + 2 * x, 2);
                    ASSERT_EQ(got, want) << x << "," << y;
                } else {
                    ASSERT_EQ(Pixel(b, x, y), row.alpha ? p : (p | 0xFF000000u)) << x << "," << y;
                }
            }
        if (row.format == 3) {
            ASSERT_NE(b->palette, nullptr);
            for (int32_t i = 0; i < 16; ++i)
                EXPECT_EQ(b->palette[i], SwfGen::PaletteColor(i));
            EXPECT_EQ(b->palette[16], 0u) << "entries beyond the table stay zero";
            EXPECT_EQ(b->hasTransparency, 0) << "an opaque table marks no transparency";
        }
    }
}

TEST_F(BitmapDecode, FifteenBitPixelsAreBigEndianInTheFile) {
    // One red 15-bit pixel: bytes 0x7C 0x00 in the file, then padding.
    const uint8_t pixels[4] = {0x7C, 0x00, 0, 0};
    uLongf packed = 64;
    uint8_t z[64];
    ASSERT_EQ(compress(z, &packed, pixels, sizeof pixels), Z_OK);
    std::string hex;
    char two[3];
    for (uLongf i = 0; i < packed; ++i) {
        std::snprintf(two, sizeof two, "%02x", z[i]);
        hex += two;
    }
    Load("raw 20 01000401000100" + hex + " long\nshowframe\nend\n");
    const BitmapCore* b = Decode(1);
    ASSERT_NE(b->storage, nullptr);
    uint16_t v;
    std::memcpy(&v, b->storage, 2);
    EXPECT_EQ(v, 0x7C00);
}

TEST_F(BitmapDecode, JpegKindsDecodeCloseToTheirPictures) {
    Load("jpegtables\nbits 1 32 24\nbits 2 16 16\njpeg2 3 48 40\njpeg3 4 40 24\nshowframe\nend\n");
    ASSERT_NE(movie.jpegTables, nullptr);
    for (int32_t id : {1, 2, 3, 4}) {
        SCOPED_TRACE(id);
        const BitmapCore* b = Decode(id);
        ASSERT_NE(b->storage, nullptr);
        EXPECT_EQ(b->format, BitmapCore::kBgra32);
        EXPECT_EQ(b->hasAlpha, id == 4 ? 1 : 0);
        for (int32_t y = 0; y < b->height; ++y)
            for (int32_t x = 0; x < b->width; ++x) {
                uint32_t want = SwfGen::JpegPatternPixel(x, y);
                const uint32_t got = Pixel(b, x, y);
                if (id == 4) {
                    // Each colour channel is limited by the alpha value.
                    const uint32_t a = SwfGen::PatternPixel(x, y) >> 24;
                    ASSERT_EQ(got >> 24, a);
                    for (int shift = 0; shift < 24; shift += 8)
                        ASSERT_LE((got >> shift) & 0xFF, a);
                    const uint32_t clamped = (std::min((want >> 16) & 0xFF, a) << 16) |
                                             (std::min((want >> 8) & 0xFF, a) << 8) | std::min(want & 0xFF, a);
                    want = a << 24 | clamped;
                }
                ASSERT_TRUE(Near(got, want, 8)) << std::hex << got << " vs " << want << " at " << x << "," << y;
            }
    }
    EXPECT_EQ(player.errorReports, 0);
    EXPECT_EQ(player.decodeDepth, 0) << "every bracket opened is closed";
    EXPECT_TRUE(movie.jpegTables->IsIdle());
}

TEST_F(BitmapDecode, ANonIdleTablesDecoderIsRebuilt) {
    Load("jpegtables\nbits 1 16 16\nbits 2 16 16\nshowframe\nend\n");
    ASSERT_NE(Decode(1)->storage, nullptr);
    // Leave the tables decoder half way through another header.
    CharacterDef* second = movie.FindCharacter(2);
    SwfReader r;
    SwfReader::Init(&r, movie.dataBuffer, movie.dataLength, &movie,
                    static_cast<int32_t>(static_cast<const uint8_t*>(second->data) - movie.dataBuffer));
    r.ReadTagHeader(movie.dataLength);
    r.GetWord();
    movie.jpegTables->SetStream(&r);
    movie.jpegTables->ReadHeaderIsProgressive();
    EXPECT_FALSE(movie.jpegTables->IsIdle());
    const BitmapCore* b = Decode(2);
    ASSERT_NE(b->storage, nullptr);
    EXPECT_TRUE(Near(Pixel(b, 3, 3), SwfGen::JpegPatternPixel(3, 3), 8));
}

TEST_F(BitmapDecode, DefineBitsWithoutTablesDecodesNothing) {
    Load("bits 1 16 16\nshowframe\nend\n");
    EXPECT_EQ(Decode(1)->storage, nullptr);
    EXPECT_EQ(player.errorReports, 0);
}

TEST_F(BitmapDecode, Jpeg3EdgeCases) {
    // A pixel (R 200, G 10, B 90) under alpha 100 becomes (100, 10, 90, 100).
    CharacterDef c{};
    c.type = CharacterDef::kBitmap;
    BitmapCore::Reset(&c.u.bitmap, &player.bitmaps, nullptr);
    SwfGen::Movie m;
    std::string error;
    ASSERT_TRUE(SwfGen::Parse("jpeg3 1 16 16\nshowframe\nend\n", &m, &error)) << error;
    // A short alpha stream: only the first 10 values.
    std::vector<uint8_t>& body = m.tags[0].body;
    uint32_t jpegLength;
    std::memcpy(&jpegLength, body.data() + 2, 4);
    body.resize(6 + jpegLength);
    std::vector<uint8_t> alpha(10, 100);
    uLongf packed = 64;
    uint8_t z[64];
    ASSERT_EQ(compress(z, &packed, alpha.data(), alpha.size()), Z_OK);
    body.insert(body.end(), z, z + packed);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SwfGen::Write(m, &bytes, &error));
    Load(bytes);
    const BitmapCore* b = Decode(1);
    ASSERT_NE(b->storage, nullptr);
    EXPECT_EQ(Pixel(b, 9, 0) >> 24, 100u);
    EXPECT_EQ(Pixel(b, 10, 0) >> 24, 255u) << "pixels beyond a short alpha stream stay opaque";
    const uint32_t p = Pixel(b, 0, 0);
    const uint32_t j = SwfGen::JpegPatternPixel(0, 0);
    EXPECT_LE((p >> 16) & 0xFF, 100u);
    EXPECT_TRUE(Near(p & 0xFF, std::min(j & 0xFF, 100u), 8));

    // An AlphaDataOffset beyond the body: undecoded, error 6.
    BitmapDecode::TearDownMovie();
    ASSERT_TRUE(SwfGen::Parse("jpeg3 1 16 16\nshowframe\nend\n", &m, &error));
    m.tags.erase(m.tags.begin(), m.tags.begin() + 3);
    const uint32_t beyond = 0x7FFFFFF0;
    std::memcpy(m.tags[0].body.data() + 2, &beyond, 4);
    ASSERT_TRUE(SwfGen::Write(m, &bytes, &error));
    Load(bytes);
    EXPECT_EQ(Decode(1)->storage, nullptr);
    EXPECT_EQ(player.lastError, 6);
}

TEST_F(BitmapDecode, RawAndExternalBitmaps) {
    host.images.push_back({"sign", 16, 16});
    Load("rawbitmap 1 1 8 4 1 3\nrawbitmap 2 0 5 3 0 0\nextimage 3 16 12 \"sign\"\nshowframe\nend\n");
    const BitmapCore* wide = Decode(1);
    EXPECT_EQ(wide->storage, nullptr) << "nothing copied";
    ASSERT_NE(wide->externalPixels, nullptr);
    EXPECT_GE(wide->externalPixels, movie.dataBuffer);
    EXPECT_LT(wide->externalPixels + 4 * 8 * 4, movie.dataBuffer + movie.dataLength + 1);
    EXPECT_EQ(wide->lockCount, 1);
    EXPECT_EQ(wide->format, BitmapCore::kBgra32);
    EXPECT_EQ(wide->hasAlpha, 1);
    const BitmapCore* narrow = Decode(2);
    EXPECT_EQ(narrow->format, BitmapCore::kRgb15);
    EXPECT_NE(narrow->externalPixels, nullptr);
    const BitmapCore* external = Decode(3);
    EXPECT_EQ(external->external, 1);
    EXPECT_EQ(external->storage, nullptr);
    EXPECT_EQ(external->width, 16);
    EXPECT_EQ(external->height, 12);
    EXPECT_STREQ(external->externalName, "sign");
    EXPECT_EQ(external->externalHandle, &host.images[0]);
}

TEST_F(BitmapDecode, RawBitmapLongerThanItsTagStaysUndecoded) {
    // 64 x 64 wide pixels claimed by a tag that holds 16 bytes of them.
    Load("raw 199 010001400040000000000000000000000000000000000000 long\nshowframe\nend\n");
    const BitmapCore* b = Decode(1);
    EXPECT_EQ(b->externalPixels, nullptr);
    EXPECT_EQ(player.lastError, 6);
}

TEST_F(BitmapDecode, BadSidesAreRefused) {
    for (const char* sides : {"0000 0100", "0100 0000", "0120 0100", "ffff ffff"}) {
        SCOPED_TRACE(sides);
        TearDownMovie();
        std::string w(sides, 4);
        std::string h(sides + 5, 4);
        Load("raw 36 010005" + w + h + "789c030000000001 long\nshowframe\nend\n");
        EXPECT_EQ(Decode(1)->storage, nullptr);
        EXPECT_EQ(player.lastError, 6);
    }
}

TEST_F(BitmapDecode, TruncatedLosslessRowsAreZero) {
    SwfGen::Movie m;
    std::string error;
    ASSERT_TRUE(SwfGen::Parse("lossless2 1 5 16 16\nshowframe\nend\n", &m, &error));
    m.tags[0].body.resize(m.tags[0].body.size() / 2);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SwfGen::Write(m, &bytes, &error));
    Load(bytes);
    const BitmapCore* b = Decode(1);
    ASSERT_NE(b->storage, nullptr) << "a short stream still counts as decoded";
    EXPECT_EQ(Pixel(b, 15, 15), 0u);
}

TEST_F(BitmapDecode, TruncatedAndCorruptJpeg) {
    SwfGen::Movie m;
    std::string error;
    ASSERT_TRUE(SwfGen::Parse("jpeg2 1 64 64\njpeg2 2 32 32\nshowframe\nend\n", &m, &error));
    m.tags[0].body.resize(m.tags[0].body.size() * 5 / 6);
    for (size_t i = 40; i < m.tags[1].body.size(); ++i)
        m.tags[1].body[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SwfGen::Write(m, &bytes, &error));
    Load(bytes);
    const BitmapCore* cut = Decode(1);
    ASSERT_NE(cut->storage, nullptr) << "the received part decodes, then the image ends";
    EXPECT_TRUE(Near(Pixel(cut, 1, 1), SwfGen::JpegPatternPixel(1, 1), 8));
    EXPECT_EQ(player.errorReports, 0);
    // Garbage from inside the header on: no image, nothing written outside.
    EXPECT_EQ(Decode(2)->storage, nullptr);
    EXPECT_EQ(player.decodeDepth, 0);
}

TEST_F(BitmapDecode, LowMemoryPurgesAndRetriesOnce) {
    Load("lossless2 1 5 40 40\njpeg2 2 48 40\nlossless2 3 5 40 40\nshowframe\nend\n");
    ASSERT_NE(Decode(1)->storage, nullptr);
    // Fails once: the purge frees bitmap 1 and the retry succeeds without error.
    BigAllocations::FailuresLeft() = 1;
    ASSERT_NE(Decode(2)->storage, nullptr);
    EXPECT_EQ(movie.FindCharacter(1)->u.bitmap.storage, nullptr) << "purged to make room";
    EXPECT_EQ(player.errorReports, 0);
    EXPECT_FALSE(player.bitmaps.lowMemory);
    // Fails always: JPEG reports 9 under memory pressure.
    movie.FindCharacter(2)->u.bitmap.lockCount = 0;
    BitmapCore::Release(&movie.FindCharacter(2)->u.bitmap);
    BigAllocations::FailuresLeft() = -1;
    EXPECT_EQ(Decode(2)->storage, nullptr);
    EXPECT_EQ(player.lastError, 9);
    EXPECT_EQ(Decode(3)->storage, nullptr);
    BigAllocations::FailuresLeft() = 0;
    EXPECT_NE(Decode(3)->storage, nullptr) << "decoded again once memory is there";
    EXPECT_EQ(player.decodeDepth, 0);
    EXPECT_FALSE(player.bitmaps.lowMemory);
}

// A CMYK JPEG whose C + K/2 exceeds 255 gives 0, never a wrapped value.
TEST_F(BitmapDecode, CmykChannelsAreClamped) {
    std::vector<uint8_t> jpeg;
    {
        jpeg_compress_struct c;
        jpeg_error_mgr e;
        c.err = jpeg_std_error(&e);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = 8;
        c.image_height = 8;
        c.input_components = 4;
        c.in_color_space = JCS_CMYK;
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 100, TRUE);
        jpeg_start_compress(&c, TRUE);
        uint8_t row[32];
        for (int x = 0; x < 8; ++x) {
            row[4 * x] = 200;
            row[4 * x + 1] = 0;
            row[4 * x + 2] = 250;
            row[4 * x + 3] = 200;
        }
        while (c.next_scanline < 8) {
            JSAMPROW rows[1] = {row};
            jpeg_write_scanlines(&c, rows, 1);
        }
        jpeg_finish_compress(&c);
        jpeg.assign(out, out + size);
        jpeg_destroy_compress(&c);
        std::free(out);
    }
    SwfGen::Movie m;
    m.tags.push_back({21, true, {1, 0}});
    m.tags[0].body.insert(m.tags[0].body.end(), jpeg.begin(), jpeg.end());
    m.tags.push_back({1, false, {}});
    m.tags.push_back({0, false, {}});
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SwfGen::Write(m, &bytes, &error));
    Load(bytes);
    const BitmapCore* b = Decode(1);
    ASSERT_NE(b->storage, nullptr);
    const uint32_t p = Pixel(b, 4, 4);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_EQ((p >> 16) & 0xFF, 0u) << "red 255 - 200 - 100 stops at 0";
    EXPECT_EQ(p & 0xFF, 0u) << "blue 255 - 250 - 100 stops at 0";
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 155, 6);
}

TEST_F(BitmapDecode, TablesOnlyStreamPassesBegin) {
    Load("jpegtables\nshowframe\nend\n");
    ASSERT_NE(movie.jpegTables, nullptr);
    EXPECT_TRUE(movie.jpegTables->IsIdle());
}

} // namespace

namespace {

TEST_F(BitmapDecode, FuzzEntriesRunCleanOnMutatedBitmaps) {
    SwfGen::Movie m;
    std::string error;
    ASSERT_TRUE(SwfGen::Parse("jpegtables\nbits 1 16 16\njpeg2 2 24 16\njpeg3 3 16 8\nlossless 4 3 9 5\n"
                              "lossless 5 4 7 3\nlossless2 6 5 8 4\nrawbitmap 7 1 4 2 1 2\nextimage 8 16 16 \"s\"\n",
                              &m, &error))
        << error;
    const uint32_t codes[] = {6, 20, 21, 35, 36, 199, 254, 8};
    std::vector<std::vector<uint8_t>> bitmapSeeds;
    std::vector<std::vector<uint8_t>> jpegSeeds;
    for (const SwfGen::Tag& t : m.tags) {
        for (uint8_t k = 0; k < 7; ++k)
            if (codes[k] == t.code && t.code != 6) {
                std::vector<uint8_t> seed{k};
                seed.insert(seed.end(), t.body.begin(), t.body.end());
                bitmapSeeds.push_back(seed);
            }
        if (t.code == 6) {
            std::vector<uint8_t> seed{7};
            seed.insert(seed.end(), m.tags[0].body.begin(), m.tags[0].body.end());
            seed.push_back(0xA5);
            seed.insert(seed.end(), t.body.begin(), t.body.end());
            bitmapSeeds.push_back(seed);
        }
        if (t.code == 21 || t.code == 8)
            jpegSeeds.push_back(std::vector<uint8_t>(t.body.begin() + (t.code == 21 ? 2 : 0), t.body.end()));
    }
    VeskTest::RunSeededMutations(VeskFuzzBitmap, bitmapSeeds, 1500, 0xB17);
    VeskTest::RunSeededMutations(VeskFuzzJpeg, jpegSeeds, 1500, 0x1E6);
}

} // namespace

namespace {

// A bitmap tag in the short header form is read again in that form, not as if
// its header were six bytes long.
TEST_F(BitmapDecode, ShortHeaderBitmapTagDecodes) {
    Load("background 1 2 3\nrawbitmap 1 1 2 1 1 0\nshowframe\nend\n");
    const CharacterDef* c = movie.FindCharacter(1);
    ASSERT_NE(c, nullptr);
    const uint8_t* tag = static_cast<const uint8_t*>(c->data);
    EXPECT_NE(tag[0] & 0x3F, 0x3F) << "the short form was written";
    const BitmapCore* b = Decode(1);
    ASSERT_NE(b->externalPixels, nullptr);
    EXPECT_EQ(b->width, 2);
    EXPECT_EQ(b->height, 1);
    EXPECT_EQ(b->externalPixels, tag + 2 + 9) << "pixels behind the short header and the fixed fields";
}

} // namespace
