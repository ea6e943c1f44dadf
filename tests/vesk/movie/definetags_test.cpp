#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/support/hostmemory.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vesk;

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string Rect(int32_t a, int32_t b, int32_t c, int32_t d) {
    std::vector<uint8_t> bytes;
    const int32_t r[4] = {a, b, c, d};
    SwfGen::AppendRect(&bytes, r);
    return Hex(bytes);
}

std::string Word(uint32_t v) { return Hex({uint8_t(v), uint8_t(v >> 8)}); }
std::string Text(const std::string& s) { return Hex(std::vector<uint8_t>(s.begin(), s.end())) + "00"; }

struct Movie {
    VeskTest::LibraryScope library;
    CorePlayer player;
    std::vector<uint8_t> bytes;
    MovieStream movie{&player};
    std::vector<int32_t> results;

    explicit Movie(const std::string& description) {
        std::string error;
        EXPECT_TRUE(SwfGen::Compile(description, &bytes, &error)) << error;
        movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size()));
        SwfReader& r = movie.reader;
        r.position = movie.firstFrame;
        for (int32_t code; (code = r.ReadTagHeader(movie.dataLength)) >= 0; r.position = r.tagEnd) {
            const int32_t result = movie.HandleDefinitionTag(code);
            results.push_back(result);
            if (result == ScriptThread::kUnsupportedMovie || code == 0)
                break;
        }
    }
    int32_t Offset(const CharacterDef* c) const {
        return static_cast<int32_t>(static_cast<const uint8_t*>(c->data) - bytes.data());
    }
};

TEST(DefineTags, ShapeBodiesStartBehindTheirFixedFields) {
    struct Case {
        int32_t code;
        std::string fixed; // after the id
        uint8_t type;
    };
    const std::string bounds = Rect(-20, 400, 0, 300);
    const Case cases[] = {
        {2, bounds, CharacterDef::kShape},
        {32, bounds, CharacterDef::kShape},
        {83, bounds + Rect(0, 10, 0, 10) + "05", CharacterDef::kShape},
        {67, bounds + Rect(0, 10, 0, 10), CharacterDef::kShape},
        {46, bounds + Rect(1, 2, 3, 4), CharacterDef::kMorphShape},
        {84, bounds + Rect(1, 2, 3, 4) + Rect(0, 1, 0, 1) + Rect(0, 1, 0, 1) + "01", CharacterDef::kMorphShape},
        {11, bounds, CharacterDef::kText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Movie m("raw " + std::to_string(c.code) + " " + Word(7) + c.fixed + "AABB long\nend\n");
        const CharacterDef* d = m.movie.FindCharacter(7);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->type, c.type);
        EXPECT_EQ(d->tagCode, c.code);
        EXPECT_EQ(d->bounds.xmin, -20);
        EXPECT_EQ(d->bounds.ymax, 300);
        EXPECT_EQ(d->dataLength, 2u);
        EXPECT_EQ(static_cast<const uint8_t*>(d->data)[0], 0xAA);
        if (c.type == CharacterDef::kMorphShape) {
            EXPECT_EQ(d->u.morphEndBounds.ymax, 4);
        }
    }
}

TEST(DefineTags, FirstDefinitionWinsAndIgnoredTagsChangeNothing) {
    Movie m("raw 2 " + Word(4) + Rect(0, 1, 0, 1) + "\nraw 39 " + Word(4) + Word(3) + "0000\n" + "raw 3 " +
            Word(4) + "\nraw 57 " + Text("x") + "\nraw 249 78563412\nraw 39 " + Word(5) + Word(3) + "4000\nend\n");
    EXPECT_EQ(m.movie.FindCharacter(4)->type, CharacterDef::kShape);
    const CharacterDef* sprite = m.movie.FindCharacter(5);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->u.sprite.frameCount, 3);
    EXPECT_EQ(sprite->u.sprite.bodyLength, 2);
    EXPECT_EQ(m.movie.privateValue, 0x12345678u);
    EXPECT_TRUE(m.movie.threadFlags & ScriptThread::kEndReached);
}

TEST(DefineTags, FontsAreFoundByTheirFirstNameAndStyle) {
    auto font = [](int code, int id) {
        return "raw " + std::to_string(code) + " " + Word(id) + "01" + "00" + "04" + Text("Sans").substr(0, 8) +
               Word(2) + "AABB\n";
    };
    Movie m(font(48, 1) + font(75, 2) + "end\n");
    const CharacterDef* first = m.movie.FindCharacter(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m.movie.FindFont("Sans", 1), first);
    EXPECT_EQ(first->u.font.language, 1) << "language 0 reads as 1";
    EXPECT_EQ(first->u.font.glyphCount, 2);
    EXPECT_EQ(first->u.font.nameLength, 7) << "length byte, name and glyph count";
    EXPECT_EQ(static_cast<const uint8_t*>(first->data)[0], 0xAA);
    EXPECT_EQ(m.movie.FindCharacter(2)->exportedName, nullptr);
}

TEST(DefineTags, BitmapsKeepTheirTagStartInEitherHeaderForm) {
    Movie m("raw 21 " + Word(1) + "FFD8FFD9\nraw 20 " + Word(2) + "0301000100 long\nraw 199 " + Word(3) +
            "\nend\n");
    const int32_t first = m.movie.firstFrame;
    const CharacterDef* shortForm = m.movie.FindCharacter(1);
    const CharacterDef* longForm = m.movie.FindCharacter(2);
    ASSERT_NE(shortForm, nullptr);
    ASSERT_NE(longForm, nullptr);
    EXPECT_EQ(m.Offset(shortForm), first) << "the short header is where the tag starts";
    EXPECT_EQ(shortForm->dataLength, 4u);
    EXPECT_EQ(m.Offset(longForm), first + 2 + 6);
    EXPECT_EQ(longForm->dataLength, 5u);
    EXPECT_EQ(m.movie.FindCharacter(3)->dataLength, 0u);
}

TEST(DefineTags, ActionScript3ContentStopsTheMovie) {
    for (int code : {72, 76, 82, 85, 86, 87}) {
        SCOPED_TRACE(code);
        Movie m("raw " + std::to_string(code) + " 00\nraw 2 " + Word(1) + Rect(0, 1, 0, 1) + "\nend\n");
        ASSERT_FALSE(m.results.empty());
        EXPECT_EQ(m.results.back(), ScriptThread::kUnsupportedMovie);
        EXPECT_EQ(m.player.lastError, 15);
        EXPECT_TRUE(m.movie.unloadRequested);
        EXPECT_EQ(m.movie.FindCharacter(1), nullptr) << "no later tag is read";
    }
}

TEST(DefineTags, EditTextWithoutOutlinesAsksForDeviceFonts) {
    // One movie at a time: each holds the library for its lifetime.
    {
        Movie outlines("raw 37 " + Word(1) + Rect(0, 100, 0, 20) + "0001\nend\n");
        EXPECT_FALSE(outlines.player.deviceFonts);
    }
    {
        Movie device("raw 37 " + Word(1) + Rect(0, 100, 0, 20) + "0000\nend\n");
        EXPECT_TRUE(device.player.deviceFonts);
        EXPECT_EQ(device.movie.FindCharacter(1)->type, CharacterDef::kEditText);
    }
    Movie controls("showframe\nraw 12 00\nend\n");
    EXPECT_EQ(controls.results[0], ScriptThread::kNotDefinition);
    EXPECT_EQ(controls.results[1], ScriptThread::kNotDefinition);
}

} // namespace
