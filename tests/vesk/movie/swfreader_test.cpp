#include "vesk/movie/swfreader.h"

#include "vesk/fuzz/veskfuzz.h"
#include "vesk/support/hostmemory.h"
#include "vesk/system/playermemory.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Vesk::SwfReader;

SwfReader Over(const std::vector<uint8_t>& bytes) {
    SwfReader r;
    SwfReader::Init(&r, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    return r;
}

// Writes bit fields most significant first, as the format stores them.
struct Bits {
    std::vector<uint8_t> bytes;
    int used = 0;
    Bits& Put(int64_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (used % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
            ++used;
        }
        return *this;
    }
};

TEST(SwfReader, FreshReaderHasItsDefaults) {
    const std::vector<uint8_t> bytes{1, 2, 3};
    SwfReader r = Over(bytes);
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(r.tagCode, -1);
    EXPECT_EQ(r.textVersion, 8);
    EXPECT_EQ(r.tagEnd, SwfReader::kOpenTagEnd);
    EXPECT_EQ(r.sizeLimit, SwfReader::kNoLimit);
    EXPECT_EQ(r.baseOffset, SwfReader::kNoLimit);
    SwfReader::Init(&r, bytes.data(), 3, nullptr, 1, 6, -5, 2);
    EXPECT_EQ(r.sizeLimit, SwfReader::kNoLimit);
    EXPECT_EQ(r.baseOffset, 2);
    EXPECT_EQ(r.textVersion, 6);
}

TEST(SwfReader, TagHeaderAtEveryBoundary) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t limit; // -1: all bytes
        int32_t sizeLimit;
        int32_t start;
        int32_t result;
        int32_t position; // after the read
        int32_t tagEnd;   // checked on success only
    };
    const Case cases[] = {
        {"empty", {}, -1, -1, 0, -1, 0, 0},
        {"one byte", {0x40}, -1, -1, 0, -1, 0, 0},
        {"ShowFrame", {0x40, 0x00}, -1, -1, 0, 1, 2, 2},
        {"body one byte short", {0x83, 0x00, 1, 2}, -1, -1, 0, -1, 0, 0},
        {"body complete", {0x83, 0x00, 1, 2, 3}, -1, -1, 0, 2, 2, 5},
        {"long form, five bytes only", {0x3F, 0x00, 1, 0, 0}, -1, -1, 0, -1, 0, 0},
        {"long form with body", {0xBF, 0x00, 2, 0, 0, 0, 0xAA, 0xBB}, -1, -1, 0, 2, 6, 8},
        {"long form body short", {0xBF, 0x00, 3, 0, 0, 0, 0xAA, 0xBB}, -1, -1, 0, -1, 0, 0},
        {"long length 0x80000000", {0x3F, 0x00, 0, 0, 0, 0x80}, -1, -1, 0, -2, 0, 0},
        {"long length 0xFFFFFFFF", {0x3F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, -1, -1, 0, -2, 0, 0},
        {"length near 2^31 does not wrap", {0x3F, 0x00, 0xFE, 0xFF, 0xFF, 0x7F}, -1, -1, 0, -1, 0, 0},
        {"limit below the body", {0x83, 0x00, 1, 2, 3}, 4, -1, 0, -1, 0, 0},
        {"limit beyond the bytes", {0x83, 0x00, 1, 2}, 100, -1, 0, -1, 0, 0},
        {"position past the size limit", {0x40, 0x00, 0x40, 0x00}, -1, 1, 2, -2, 2, 0},
        {"second tag", {0x40, 0x00, 0xC1, 0x0A, 9}, -1, -1, 2, 43, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap copy: a read past the end is caught.
        std::vector<uint8_t> bytes(c.bytes);
        SwfReader r = Over(bytes);
        if (c.sizeLimit >= 0)
            r.sizeLimit = c.sizeLimit;
        r.position = c.start;
        const int32_t limit = c.limit < 0 ? static_cast<int32_t>(bytes.size()) : c.limit;
        EXPECT_EQ(r.ReadTagHeader(limit), c.result);
        EXPECT_EQ(r.position, c.position);
        if (c.result >= 0) {
            EXPECT_EQ(r.tagEnd, c.tagEnd);
            EXPECT_EQ(r.tagStart, c.start);
            EXPECT_EQ(r.tagCode, c.result);
        }
    }
}

TEST(SwfReader, BitReadsOfZeroToThirtyTwoBits) {
    const std::vector<uint8_t> bytes{0xA5, 0x5A, 0xC3, 0x3C, 0x81, 0x7E, 0xF0, 0x0F, 0x12};
    auto bitAt = [&](int i) { return (bytes[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1; };
    for (int n = 0; n <= 32; ++n) {
        SCOPED_TRACE(n);
        SwfReader r = Over(bytes);
        r.GetBits(3); // start off a byte boundary
        uint64_t expect = 0;
        for (int i = 3; i < 3 + n; ++i)
            expect = expect << 1 | static_cast<uint64_t>(bitAt(i));
        EXPECT_EQ(r.GetBits(n), static_cast<uint32_t>(expect));
        int64_t signedExpect = static_cast<int64_t>(expect);
        if (n > 0 && (expect >> (n - 1)) & 1)
            signedExpect -= int64_t(1) << n;
        SwfReader s = Over(bytes);
        s.GetBits(3);
        EXPECT_EQ(s.GetSBits(n), n == 0 ? 0 : static_cast<int32_t>(signedExpect));
    }
    SwfReader r = Over(bytes);
    EXPECT_EQ(r.GetBits(0), 0u);
    EXPECT_EQ(r.GetBits(-4), 0u);
    EXPECT_EQ(r.position, 0) << "zero bits consume nothing";
}

TEST(SwfReader, RectRecords) {
    {
        const std::vector<uint8_t> zero{0x00, 0xEE};
        SwfReader r = Over(zero);
        Vesk::SRect rect{1, 2, 3, 4};
        r.GetRect(&rect);
        EXPECT_EQ(rect.xmin, 0);
        EXPECT_EQ(rect.xmax, 0);
        EXPECT_EQ(rect.ymin, 0);
        EXPECT_EQ(rect.ymax, 0);
        EXPECT_EQ(r.position, 1) << "Nbits 0 takes one byte";
    }
    const int32_t rects[][4] = {{0, 11000, 0, 8000}, {-1, 1, -2, 2}, {-1073741824, 1073741823, 5, -5}, {0, 1, 0, 0}};
    for (const auto& want : rects) {
        std::vector<uint8_t> bytes;
        SwfGen::AppendRect(&bytes, want);
        const size_t recordSize = bytes.size();
        bytes.push_back(0x77);
        SwfReader r = Over(bytes);
        Vesk::SRect rect;
        r.GetRect(&rect);
        EXPECT_EQ(rect.xmin, want[0]);
        EXPECT_EQ(rect.xmax, want[1]);
        EXPECT_EQ(rect.ymin, want[2]);
        EXPECT_EQ(rect.ymax, want[3]);
        EXPECT_EQ(r.position, static_cast<int32_t>(recordSize));
        EXPECT_EQ(r.GetByte(), 0x77);
    }
}

TEST(SwfReader, MatrixAndColourRecordsWithTheirDefaults) {
    {
        Bits b;
        b.Put(0, 1).Put(0, 1).Put(8, 5).Put(-20, 8).Put(100, 8);
        b.bytes.push_back(0x55);
        SwfReader r = Over(b.bytes);
        Vesk::SMatrix m;
        r.GetMatrix(&m);
        EXPECT_EQ(m.a, 0x10000);
        EXPECT_EQ(m.d, 0x10000);
        EXPECT_EQ(m.b, 0);
        EXPECT_EQ(m.c, 0);
        EXPECT_EQ(m.tx, -20);
        EXPECT_EQ(m.ty, 100);
        EXPECT_EQ(r.GetByte(), 0x55);
    }
    {
        Bits b;
        b.Put(1, 1).Put(19, 5).Put(0x20000, 19).Put(-0x8000, 19);
        b.Put(1, 1).Put(4, 5).Put(3, 4).Put(-4, 4);
        b.Put(0, 5);
        SwfReader r = Over(b.bytes);
        Vesk::SMatrix m;
        r.GetMatrix(&m);
        EXPECT_EQ(m.a, 0x20000);
        EXPECT_EQ(m.d, -0x8000);
        EXPECT_EQ(m.b, 3);
        EXPECT_EQ(m.c, -4);
        EXPECT_EQ(m.tx, 0);
        EXPECT_EQ(m.ty, 0);
        EXPECT_EQ(r.position, static_cast<int32_t>(b.bytes.size()));
    }
    {
        // No terms: everything identity, alpha too.
        Bits b;
        b.Put(0, 2).Put(0, 4);
        SwfReader r = Over(b.bytes);
        Vesk::ColorTransform cx;
        r.GetColorTransform(&cx, true);
        EXPECT_EQ(cx.flags, 0);
        EXPECT_EQ(cx.redMultiply, 256);
        EXPECT_EQ(cx.alphaMultiply, 256);
        EXPECT_EQ(cx.blueAdd, 0);
        EXPECT_EQ(r.position, 1);
    }
    {
        // Add terms only, with alpha; the multipliers stay 256.
        Bits b;
        b.Put(1, 1).Put(0, 1).Put(9, 4).Put(-255, 9).Put(10, 9).Put(20, 9).Put(255, 9);
        SwfReader r = Over(b.bytes);
        Vesk::ColorTransform cx;
        r.GetColorTransform(&cx, true);
        EXPECT_EQ(cx.flags, 2);
        EXPECT_EQ(cx.redAdd, -255);
        EXPECT_EQ(cx.greenAdd, 10);
        EXPECT_EQ(cx.blueAdd, 20);
        EXPECT_EQ(cx.alphaAdd, 255);
        EXPECT_EQ(cx.greenMultiply, 256);
        // Without alpha the same bits give no alpha terms.
        Bits c;
        c.Put(0, 1).Put(1, 1).Put(9, 4).Put(128, 9).Put(-1, 9).Put(0, 9);
        SwfReader s = Over(c.bytes);
        s.GetColorTransform(&cx, false);
        EXPECT_EQ(cx.flags, 1);
        EXPECT_EQ(cx.redMultiply, 128);
        EXPECT_EQ(cx.greenMultiply, -1);
        EXPECT_EQ(cx.alphaMultiply, 256);
        EXPECT_EQ(cx.alphaAdd, 0);
    }
    const std::vector<uint8_t> rgb{1, 2, 3, 4};
    SwfReader r = Over(rgb);
    const Vesk::SRgba a = r.GetRgb(false);
    EXPECT_EQ(a.alpha, 255);
    EXPECT_EQ(a.blue, 3);
    r.position = 0;
    EXPECT_EQ(r.GetRgb(true).alpha, 4);
}

TEST(SwfReader, ReadsStopAtTheBytesThatAreThere) {
    // Exact-size buffers: any read past them is an ASan error.
    const std::vector<uint8_t> text{'a', 'b', 'c'};
    SwfReader r = Over(text);
    EXPECT_EQ(r.GetString(), nullptr) << "no terminating zero";
    EXPECT_EQ(r.position, 3);
    EXPECT_EQ(r.GetByte(), 0);
    EXPECT_EQ(r.GetDWord(), 0u);
    r.position = 1;
    EXPECT_EQ(r.GetDWord(), 0x6362u) << "missing bytes read as zero";
    r.position = 0;
    EXPECT_EQ(r.SkipStringChecked(), 3);

    // A tag body bounds the reads that start inside it.
    const std::vector<uint8_t> tags{0xC2, 0x0A, 'h', 'i', 0x40, 0x00};
    SwfReader t = Over(tags);
    ASSERT_EQ(t.ReadTagHeader(6), 43);
    EXPECT_EQ(t.GetString(), nullptr) << "the label has no zero inside its tag";
    EXPECT_EQ(t.position, 4);
    t.position = 2;
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(t.GetData(buffer, 16), 2);
    EXPECT_EQ(buffer[2], 0xEE);
    t.position = 3;
    EXPECT_EQ(t.GetWord(), 'i') << "the next tag's bytes are not the body's";

    // Checked reads consume nothing outside the range.
    const std::vector<uint8_t> two{7, 8};
    SwfReader c = Over(two);
    c.sizeLimit = 1;
    EXPECT_EQ(c.GetWordChecked(), 0);
    EXPECT_EQ(c.position, 0);
    EXPECT_EQ(c.GetByteChecked(), 7);
    EXPECT_EQ(c.GetByteChecked(), 0);
    EXPECT_EQ(c.position, 1);
    c.position = -1;
    c.baseOffset = 0;
    EXPECT_EQ(c.GetByteChecked(), 0);
    EXPECT_EQ(c.GetStringChecked(), nullptr);
}

TEST(SwfReader, StringCopiesAreTerminated) {
    VeskTest::LibraryScope library;
    const std::vector<uint8_t> bytes{'o', 'k', 0, 'c', 'u', 't'};
    SwfReader r = Over(bytes);
    char* first = r.GetStringCopy();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "ok");
    EXPECT_EQ(r.position, 3);
    char* second = r.GetStringCopyChecked();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "cut");
    EXPECT_EQ(r.position, 6);
    EXPECT_EQ(r.GetStringCopyChecked(), nullptr);
    Vesk::PlayerMemory::Free(first);
    Vesk::PlayerMemory::Free(second);
}

TEST(SwfReader, MeasureTagsFindsTheEndTag) {
    const std::vector<uint8_t> seq{0x40, 0x00, 0x83, 0x00, 1, 2, 3, 0x00, 0x00, 0xFF};
    SwfReader r = Over(seq);
    EXPECT_EQ(r.MeasureTags(0), 9);
    const std::vector<uint8_t> open{0x40, 0x00, 0x83, 0x00, 1};
    SwfReader o = Over(open);
    EXPECT_EQ(o.MeasureTags(0), 0);
    const std::vector<uint8_t> bad{0x40, 0x00, 0x3F, 0x00, 0, 0, 0, 0x90};
    SwfReader b = Over(bad);
    EXPECT_EQ(b.MeasureTags(0), 0);
}

TEST(SwfReader, FuzzEntriesRunCleanOnMutatedMovies) {
    VeskTest::LibraryScope library;
    std::vector<std::vector<uint8_t>> seeds;
    const char* descriptions[] = {
        "signature FWS\nversion 7\nlabel \"one\"\nshowframe\nscriptlimits 100 5 long\nshowframe\nend\n",
        "rect -20 20 -40 40\nraw 6 0100FFD8FFD9\nbackground 1 2 3\nshowframe\nend\n",
        "rect 0 0 0 0\nrate 0\nshowframe\nshowframe\nlength 9999\n",
        "raw 2 00010203040506\nraw 56 0100010061\nraw 48 01000100045361\nraw 39 010002000000\nraw 59 01000700\n"
        "raw 83 020008000000000000\nraw 37 0300000000\nraw 72 00\nend\n",
    };
    for (const char* d : descriptions) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(SwfGen::Compile(d, &bytes, &error)) << error;
        seeds.push_back(bytes);
    }
    VeskTest::RunSeededMutations(VeskFuzzTagHeader, seeds, 3000, 0x7A6);
    VeskTest::RunSeededMutations(VeskFuzzSwfLoad, seeds, 3000, 0x10AD);
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(SwfGen::Compile("signature CWS\nlabel \"abcdefghijklmnopqrstuvwxyz\"\nshowframe\nend\n", &packed, &error));
    seeds.push_back(packed);
    VeskTest::RunSeededMutations(VeskFuzzMovieChecks, seeds, 3000, 0xC4EC);
}

} // namespace
