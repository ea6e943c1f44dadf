// The player's own tags (font libraries, external images), ImportAssets2 and the
// dispatcher's waits: held streams and fonts still loading.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/support/hostmemory.h"
#include "vesk/support/memoryhostservices.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vesk;

struct TagLevel {
    VeskTest::LibraryScope library;
    VeskTest::MemoryHostServices host;
    CorePlayer player;
    std::vector<uint8_t> bytes;
    MovieStream movie{&player};

    TagLevel() {
        player.hostServices = &host;
        player.levelZero = &movie;
        movie.streamFlags |= MovieStream::kLevelMovie;
    }
    void Start(const std::string& description) {
        std::string error;
        ASSERT_TRUE(SwfGen::Compile(description, &bytes, &error)) << error;
        ASSERT_EQ(movie.StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), MovieStream::kBorrow) & 0xFF, 1);
    }
};

TEST(PlayerTags, LocalisedFontLibraryChosenByLanguage) {
    struct Row {
        const char* language; // none: the default library
        const char* loaded;   // none: nothing asked for
    };
    const Row rows[] = {{"de", "libDE"}, {"en", "libEN"}, {"fr", nullptr}, {nullptr, "libDefault"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language ? row.language : "(none)");
        TagLevel t;
        for (const char* lib : {"libDE", "libEN", "libDefault"})
            t.host.AddFontLibrary(lib, std::string("Font of ") + lib);
        t.player.languageName = row.language;
        t.Start("localfont 251 7 \"libDefault\" \"Shown\" 1 0 \"en\" \"libEN\" \"de\" \"libDE\"\nshowframe\nend\n");
        t.movie.GotoFrame(0, false);
        const CharacterDef* font = t.movie.FindCharacter(7);
        if (row.loaded == nullptr) {
            EXPECT_EQ(font, nullptr);
            EXPECT_TRUE(t.host.requestedLibraries.empty());
            continue;
        }
        ASSERT_NE(font, nullptr);
        ASSERT_EQ(t.host.requestedLibraries.size(), 1u);
        EXPECT_EQ(t.host.requestedLibraries[0], row.loaded);
        EXPECT_EQ(font->type, CharacterDef::kFont);
        EXPECT_EQ(font->tagCode, 75);
        EXPECT_STREQ(font->u.font.fontName, "Shown") << "the override name of tag 251";
        EXPECT_EQ(font->u.font.flags & 0x03, 0x01) << "bold from the tag, not italic";
        EXPECT_NE(font->u.font.library, nullptr);
        EXPECT_EQ(t.movie.FindFont("Shown", 0x01), font);
    }
}

TEST(PlayerTags, FontLibraryStates) {
    TagLevel t;
    t.host.AddFontLibrary("ready", "Ready Sans");
    t.host.AddFontLibrary("failed", "Never", 0);
    t.host.AddFontLibrary("later", "Later Serif", 1);
    t.Start("fontlib 1 \"ready\"\nfontlib 2 \"failed\"\nfontlib 3 \"missing\"\nfontlib 4 \"later\"\n"
            "showframe\nshowframe\nend\n");
    t.host.fontsLoading = true;
    EXPECT_EQ(t.movie.GotoFrame(0, false), ScriptThread::kStatusNotReady) << "waits for the pending font";
    EXPECT_EQ(t.movie.currentFrame, -1);
    ASSERT_NE(t.movie.FindCharacter(1), nullptr);
    EXPECT_EQ(t.movie.FindFont("Ready Sans", 0), t.movie.FindCharacter(1));
    EXPECT_EQ(t.movie.FindCharacter(2), nullptr);
    EXPECT_EQ(t.host.fontLibraries[1].released, 1) << "a failed library is given back";
    EXPECT_EQ(t.movie.FindCharacter(3), nullptr);
    EXPECT_EQ(t.movie.FindCharacter(4), nullptr);
    // The library becomes ready: the font is defined before the next tag.
    t.host.fontLibraries[2].state = 2;
    EXPECT_EQ(t.movie.GotoFrame(1, false), ScriptThread::kStatusOk);
    ASSERT_NE(t.movie.FindCharacter(4), nullptr);
    EXPECT_EQ(t.movie.FindFont("Later Serif", 0), t.movie.FindCharacter(4));
    EXPECT_EQ(t.movie.pendingFonts.Count(), 0u);
}

TEST(PlayerTags, HeldStreamWaitsAtItsTag) {
    TagLevel t;
    t.Start("place 1 1\nshowframe\nend\n");
    t.player.heldStreams[0] = &t.movie;
    t.player.heldStreamCount = 1;
    EXPECT_EQ(t.movie.GotoFrame(0, false), ScriptThread::kStatusNotReady);
    EXPECT_EQ(t.player.display.CountOf(DisplayRoot::kPlace), 0u);
    t.player.heldStreamCount = 0;
    EXPECT_EQ(t.movie.GotoFrame(0, false), ScriptThread::kStatusOk);
    EXPECT_EQ(t.player.display.CountOf(DisplayRoot::kPlace), 1u) << "placed once";
}

TEST(PlayerTags, ImportAssets2FindsOrLoadsItsLibrary) {
    {
        // Not loaded: the library is asked for and the timeline waits for it.
        TagLevel t;
        t.Start("import2 \"lib.swf\" 5 \"widget\"\ndoaction\nplay\nend\nenddo\nshowframe\nend\n");
        EXPECT_EQ(t.movie.GotoFrame(0, false), ScriptThread::kStatusNotReady);
        EXPECT_EQ(t.player.libraryRequests, 1);
        EXPECT_STREQ(t.player.lastLibraryRequest, "lib.swf");
        EXPECT_STREQ(t.movie.importUrl, "lib.swf");
        EXPECT_EQ(t.movie.importWait, CorePlayer::kFirstLibraryLevel);
        EXPECT_EQ(t.player.actions.entries.Count(), 0u) << "no action runs before the import";
        EXPECT_FALSE(t.movie.IsReady());
    }

    // Already loaded and complete: no request, the import happens at once.
    TagLevel u;
    std::vector<uint8_t> libraryBytes;
    std::string error;
    ASSERT_TRUE(SwfGen::Compile("shape 1 0 4 4\nexport 1 \"widget\"\nshowframe\nend\n", &libraryBytes, &error));
    MovieStream libraryMovie(&u.player);
    libraryMovie.StartMovie(libraryBytes.data(), static_cast<int32_t>(libraryBytes.size()), MovieStream::kBorrow);
    libraryMovie.level = 40;
    libraryMovie.libraryUrl = "lib.swf";
    u.movie.nextLevel = &libraryMovie;
    u.Start("import2 \"lib.swf\" 5 \"widget\"\nshowframe\nend\n");
    u.movie.GotoFrame(0, false);
    EXPECT_EQ(u.player.libraryRequests, 0);
    EXPECT_EQ(u.movie.importWait, -1);
    EXPECT_TRUE(u.movie.ImportsReady());
}

TEST(PlayerTags, ExternalImageAsksTheHost) {
    TagLevel t;
    t.host.images.push_back({"logo", 32, 32});
    t.Start("extimage 3 32 20 \"logo\"\nextimage 4 8 8 \"unknown\"\nshowframe\nend\n");
    t.movie.GotoFrame(0, false);
    const CharacterDef* c = t.movie.FindCharacter(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->type, CharacterDef::kBitmap);
    EXPECT_EQ(c->u.bitmap.externalHandle, &t.host.images[0]);
    EXPECT_STREQ(c->u.bitmap.externalName, "logo");
    EXPECT_EQ(c->u.bitmap.width, 32);
    EXPECT_EQ(c->u.bitmap.height, 20);
    EXPECT_EQ(c->u.bitmap.external, 1);
    EXPECT_EQ(t.movie.FindCharacter(4)->u.bitmap.externalHandle, nullptr);
}

TEST(PlayerTags, DefaultServicesAnswerNone) {
    VeskHostServices defaults;
    const uint8_t* end = reinterpret_cast<const uint8_t*>(1);
    EXPECT_EQ(defaults.OpenFontLibrary("x", nullptr), nullptr);
    EXPECT_EQ(defaults.FontLibraryData(nullptr, &end), nullptr);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(defaults.FontLibraryState(nullptr), 0);
    EXPECT_FALSE(defaults.FontsStillLoading(nullptr));
    EXPECT_EQ(defaults.OpenExternalImage("x", nullptr), nullptr);
}

TEST(ScriptThreadLife, InitAndFinish) {
    TagLevel t;
    t.host.AddFontLibrary("later", "Later", 1);
    t.Start("fontlib 4 \"later\"\nshowframe\nend\n");
    t.movie.GotoFrame(0, false);
    ASSERT_EQ(t.movie.pendingFonts.Count(), 1u);
    t.movie.Finish();
    EXPECT_EQ(t.movie.pendingFonts.Count(), 0u);
    EXPECT_EQ(t.host.fontLibraries[0].released, 1) << "a waiting library is given back";
    t.movie.Play(false);
    t.movie.Advance(1, false);
    EXPECT_TRUE(t.movie.clipEvents.raised & ScriptThread::kClipEventEnterFrame);
    EXPECT_EQ(t.movie.clipEvents.enterFrameCount, 1);
    ScriptThread thread;
    thread.threadFlags = 7;
    thread.Init();
    EXPECT_EQ(thread.threadFlags, ScriptThread::kInitialFlags);
    EXPECT_EQ(thread.currentFrame, -1);
    EXPECT_EQ(thread.loadedFrameMarker, -1);
    EXPECT_EQ(thread.loadedFrameMarkerPrevious, -1);
    EXPECT_EQ(thread.root, nullptr);
    EXPECT_EQ(thread.reader.sizeLimit, SwfReader::kNoLimit);
}

} // namespace
