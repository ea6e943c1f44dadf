// The test-movie generator that the movie tests build their input with.
#include "swfgen.h"
#include "vesk/support/swfcompile.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#ifndef SWFGEN_SUBSTITUTE_DESCRIPTION
#define SWFGEN_SUBSTITUTE_DESCRIPTION "tools/swfgen/substitute.swfgen"
#endif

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

namespace {

std::vector<uint8_t> Assemble(const std::vector<std::string>& lines) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(SwfGen::AssembleActions(lines, &out, &error)) << error;
    return out;
}

TEST(SwfGenActions, EveryMnemonicEncodes) {
    struct Case {
        const char* line;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"end", {0x00}}, {"nextframe", {0x04}}, {"prevframe", {0x05}}, {"play", {0x06}}, {"stop", {0x07}},
        {"togglequality", {0x08}}, {"stopsounds", {0x09}}, {"add", {0x0A}}, {"subtract", {0x0B}},
        {"multiply", {0x0C}}, {"divide", {0x0D}}, {"equals", {0x0E}}, {"less", {0x0F}}, {"and", {0x10}},
        {"or", {0x11}}, {"not", {0x12}}, {"stringequals", {0x13}}, {"stringlength", {0x14}},
        {"stringextract", {0x15}}, {"pop", {0x17}}, {"tointeger", {0x18}}, {"getvariable", {0x1C}},
        {"setvariable", {0x1D}}, {"settarget2", {0x20}}, {"stringadd", {0x21}}, {"getproperty", {0x22}},
        {"setproperty", {0x23}}, {"clonesprite", {0x24}}, {"removesprite", {0x25}}, {"trace", {0x26}},
        {"startdrag", {0x27}}, {"enddrag", {0x28}}, {"stringless", {0x29}}, {"throw", {0x2A}},
        {"castop", {0x2B}}, {"implementsop", {0x2C}}, {"fscommand2", {0x2D}}, {"randomnumber", {0x30}},
        {"mbstringlength", {0x31}}, {"chartoascii", {0x32}}, {"asciitochar", {0x33}}, {"gettime", {0x34}},
        {"mbstringextract", {0x35}}, {"mbchartoascii", {0x36}}, {"mbasciitochar", {0x37}}, {"delete", {0x3A}},
        {"delete2", {0x3B}}, {"definelocal", {0x3C}}, {"callfunction", {0x3D}}, {"return", {0x3E}},
        {"modulo", {0x3F}}, {"newobject", {0x40}}, {"definelocal2", {0x41}}, {"initarray", {0x42}},
        {"initobject", {0x43}}, {"typeof", {0x44}}, {"targetpath", {0x45}}, {"enumerate", {0x46}},
        {"add2", {0x47}}, {"less2", {0x48}}, {"equals2", {0x49}}, {"tonumber", {0x4A}}, {"tostring", {0x4B}},
        {"pushduplicate", {0x4C}}, {"stackswap", {0x4D}}, {"getmember", {0x4E}}, {"setmember", {0x4F}},
        {"increment", {0x50}}, {"decrement", {0x51}}, {"callmethod", {0x52}}, {"newmethod", {0x53}},
        {"instanceof", {0x54}}, {"enumerate2", {0x55}}, {"bitand", {0x60}}, {"bitor", {0x61}},
        {"bitxor", {0x62}}, {"bitlshift", {0x63}}, {"bitrshift", {0x64}}, {"biturshift", {0x65}},
        {"strictequals", {0x66}}, {"greater", {0x67}}, {"stringgreater", {0x68}}, {"extends", {0x69}},
        {"gotoframe 7", {0x81, 2, 0, 7, 0}},
        {"geturl \"u\" \"_t\"", {0x83, 5, 0, 'u', 0, '_', 't', 0}},
        {"storeregister 3", {0x87, 1, 0, 3}},
        {"constantpool \"a\" \"bc\"", {0x88, 7, 0, 2, 0, 'a', 0, 'b', 'c', 0}},
        {"strictmode 1", {0x89, 1, 0, 1}},
        {"waitforframe 258 4", {0x8A, 3, 0, 2, 1, 4}},
        {"settarget \"m\"", {0x8B, 2, 0, 'm', 0}},
        {"gotolabel \"go\"", {0x8C, 3, 0, 'g', 'o', 0}},
        {"waitforframe2 2", {0x8D, 1, 0, 2}},
        {"geturl2 0x41", {0x9A, 1, 0, 0x41}},
        {"call", {0x9E, 0, 0}},
        {"gotoframe2 1", {0x9F, 1, 0, 1}},
        {"gotoframe2 3 300", {0x9F, 3, 0, 3, 0x2C, 0x01}},
        {"push i:5 d:1.5 s:\"a\" c:3 r:1 null undef true",
         {0x96, 25, 0, 7, 5, 0, 0, 0, 6, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 'a', 0, 8, 3, 4, 1, 2, 3, 5, 1}},
        {"push f:2.5 c:300 false b:7", {0x96, 12, 0, 1, 0, 0, 0x20, 0x40, 9, 0x2C, 0x01, 5, 0, 5, 1}},
        {"bytes 0102ff", {0x01, 0x02, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Assemble({c.line}), c.bytes);
    }
}

TEST(SwfGenActions, LabelsFixSizesAndOffsets) {
    // jump forward over one action, if backwards to the start.
    EXPECT_EQ(Assemble({"top:", "jump over", "play", "over:", "if top"}),
              (std::vector<uint8_t>{0x99, 2, 0, 1, 0, 0x06, 0x9D, 2, 0, 0xF5, 0xFF}));
    EXPECT_EQ(Assemble({"with done", "stop", "done:"}), (std::vector<uint8_t>{0x94, 2, 0, 1, 0, 0x07}));
    EXPECT_EQ(Assemble({"definefunction \"f\" \"x\" body", "pop", "return", "body:"}),
              (std::vector<uint8_t>{0x9B, 8, 0, 'f', 0, 1, 0, 'x', 0, 2, 0, 0x17, 0x3E}));
    EXPECT_EQ(Assemble({"definefunction2 \"g\" 3 0x2A 1 \"a\" e", "return", "e:"}),
              (std::vector<uint8_t>{0x8E, 12, 0, 'g', 0, 1, 0, 3, 0x2A, 0, 1, 'a', 0, 1, 0, 0x3E}));
    // try: sizes of try, catch and finally; the catch in register 2 sets flag 0x04.
    EXPECT_EQ(Assemble({"try 3 t c f 2", "play", "t:", "stop", "stop", "c:", "pop", "f:"}),
              (std::vector<uint8_t>{0x8F, 8, 0, 0x07, 1, 0, 2, 0, 1, 0, 2, 0x06, 0x07, 0x07, 0x17}));
    EXPECT_EQ(Assemble({"try 1 t t t \"e\"", "t:"}),
              (std::vector<uint8_t>{0x8F, 9, 0, 0x01, 0, 0, 0, 0, 0, 0, 'e', 0}));
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(SwfGen::AssembleActions({"jump nowhere"}, &out, &error));
    EXPECT_EQ(error, "action 1: unknown label nowhere");
    EXPECT_FALSE(SwfGen::AssembleActions({"play 3"}, &out, &error));
    EXPECT_FALSE(SwfGen::AssembleActions({"push s:5"}, &out, &error));
}

TEST(SwfGenActions, DoActionBlocksInMovies) {
    const std::vector<uint8_t> bytes =
        Compile("rect 0 0 0 0\ndoaction\npush s:\"a\"\npop\nend\nenddo\ndoinitaction 5\nplay\nend\nenddo\n");
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.end()),
              (std::vector<uint8_t>{0x08, 0x03, 0x96, 3, 0, 0, 'a', 0, 0x17, 0x00, 0xC4, 0x0E, 5, 0, 0x06, 0x00}));
}

TEST(SwfGen, SubstituteDescriptionMakesTheNoticeMovie) {
    std::vector<uint8_t> bytes;
    std::string error;
    SwfGen::Movie m;
    // The description the build compiles, read from the source folder.
    FILE* f = std::fopen(SWFGEN_SUBSTITUTE_DESCRIPTION, "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.append(buffer, n);
    std::fclose(f);
    ASSERT_TRUE(SwfGen::Compile(text, &bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), 3032u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("FWS\x07", 4));
    const std::string cpp = SwfGen::CppArray(bytes, "h.h", "N::k");
    EXPECT_NE(cpp.find("const uint8_t N::k[3032] = {"), std::string::npos);
    EXPECT_FALSE(SwfGen::Compile("pad 10\nshowframe\n", &bytes, &error)) << "a pad below the movie's size";
}

} // namespace
