// The test-movie generator that the movie tests build their input with.
#include "swfgen.h"
#include "vesk/support/swfcompile.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

namespace {


TEST(SwfGen, SmallMovieMatchesHandAssembledBytes) {
    const std::vector<uint8_t> golden{'F', 'W', 'S', 7, 0x11, 0, 0, 0, // header, 17 bytes in all
                                      0x00,                            // RECT, Nbits 0
                                      0x00, 0x0C,                      // 12 fps
                                      0x01, 0x00,                      // one frame
                                      0x40, 0x00,                      // ShowFrame
                                      0x00, 0x00};                     // End
    EXPECT_EQ(Compile("signature FWS\nversion 7\nrect 0 0 0 0  # empty\nrate 0x0C00\nshowframe\nend\n"), golden);
    EXPECT_EQ(Compile("rect 0 0 0 0\nshowframe\n")[0], 'N') << "NQD by default";
}

TEST(SwfGen, TagHeaderForms) {
    struct Case {
        const char* line;
        std::vector<uint8_t> tail;
    };
    const Case cases[] = {
        {"raw 2 AABB", {0x82, 0x00, 0xAA, 0xBB}},
        {"raw 2 AABB long", {0xBF, 0x00, 0x02, 0, 0, 0, 0xAA, 0xBB}},
        {"label \"Go\"", {0xC3, 0x0A, 'G', 'o', 0}},
        {"scriptlimits 256 15 long", {0x7F, 0x10, 4, 0, 0, 0, 0x00, 0x01, 0x0F, 0x00}},
        {"background 1 2 3", {0x43, 0x02, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<uint8_t> bytes = Compile(std::string("rect 0 0 0 0\n") + c.line + "\n");
        ASSERT_EQ(bytes.size(), 13 + c.tail.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.end()), c.tail);
    }
    // A body of 63 bytes or more always takes the long form.
    const std::vector<uint8_t> big = Compile("rect 0 0 0 0\nraw 7 " + std::string(126, 'A') + "\n");
    EXPECT_EQ(big[13], 0xFF);
    EXPECT_EQ(big[15], 63);
}

TEST(SwfGen, CompressedMovieInflatesToTheUncompressedOne) {
    const std::string text = "version 8\nlabel \"x\"\nshowframe\nraw 9 010203\nshowframe\nend\n";
    const std::vector<uint8_t> plain = Compile("signature FWS\n" + text);
    const std::vector<uint8_t> packed = Compile("signature CWS\n" + text);
    ASSERT_GT(packed.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 3, packed.begin() + 8),
              std::vector<uint8_t>(plain.begin() + 3, plain.begin() + 8))
        << "version and uncompressed length";
    std::vector<uint8_t> body(plain.size() - 8);
    uLongf size = body.size();
    ASSERT_EQ(uncompress(body.data(), &size, packed.data() + 8, packed.size() - 8), Z_OK);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin() + 8, plain.end()), body);
}

TEST(SwfGen, OverridesAndErrors) {
    const std::vector<uint8_t> lying = Compile("length 0xFFFFFFFF\ncount 9\ntruncate 11\nshowframe\n");
    ASSERT_EQ(lying.size(), 11u);
    EXPECT_EQ(lying[4], 0xFF);
    EXPECT_EQ(lying[7], 0xFF);
    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad bad[] = {
        {"bogus", "line 1: unknown statement: bogus"},
        {"\nversion x", "line 2: not a number: x"},
        {"raw 2 ABC", "line 1: odd hex digits: ABC"},
        {"raw 5000", "line 1: bad tag code"},
        {"label \"open", "line 1: unterminated text"},
    };
    for (const Bad& b : bad) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(SwfGen::Compile(b.text, &out, &error));
        EXPECT_EQ(error, b.error);
    }
}

} // namespace
