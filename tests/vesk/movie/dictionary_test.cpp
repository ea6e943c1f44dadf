#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/support/hostmemory.h"
#include "vesk/system/playermemory.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Vesk;

std::string Hex(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string WordHex(uint32_t v) { return Hex(std::string{char(v & 0xFF), char(v >> 8)}); }
std::string TextHex(const std::string& s) { return Hex(s) + "00"; }

struct Fixture {
    VeskTest::LibraryScope library;
    CorePlayer player;
    std::vector<uint8_t> bytes;
    MovieStream movie{&player};

    explicit Fixture(const std::string& description) {
        std::string error;
        EXPECT_TRUE(SwfGen::Compile(description, &bytes, &error)) << error;
        player.levelZero = &movie;
        movie.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Runs the dictionary's tag handlers over the whole movie.
    void Run() { RunOn(movie); }
    static void RunOn(MovieStream& m) {
        SwfReader& r = m.reader;
        r.position = m.firstFrame;
        for (int32_t code; (code = r.ReadTagHeader(m.dataLength)) > 0; r.position = r.tagEnd) {
            if (code == 56)
                m.ExportAssets();
            else if (code == 59)
                m.QueueInitActions();
            else if (code == 23)
                m.SetButtonCxform();
            else if (code == 71)
                m.importData = r.position;
        }
    }
};

CharacterDef* Define(MovieStream& m, int32_t id, uint8_t type) {
    CharacterDef* c = m.CreateCharacter(id);
    if (c != nullptr)
        c->type = type;
    return c;
}

TEST(Dictionary, ChainsDuplicatesAndAliases) {
    Fixture f("end\n");
    CharacterDef* five = Define(f.movie, 5, CharacterDef::kShape);
    CharacterDef* sixtyNine = Define(f.movie, 69, CharacterDef::kShape);
    ASSERT_NE(five, nullptr);
    ASSERT_NE(sixtyNine, nullptr);
    EXPECT_EQ(f.movie.FindCharacter(5), five) << "ids 5 and 69 share a chain";
    EXPECT_EQ(f.movie.FindCharacter(69), sixtyNine);
    EXPECT_TRUE(SRect::IsEmpty(&five->bounds));
    five->tagCode = 2;
    EXPECT_EQ(f.movie.CreateCharacter(5), nullptr) << "the first definition wins";
    EXPECT_EQ(f.movie.FindCharacter(5)->tagCode, 2);
    EXPECT_EQ(f.movie.FindCharacter(6), nullptr);
    CharacterDef* top = Define(f.movie, 0xFFFF, CharacterDef::kText);
    EXPECT_EQ(f.movie.FindCharacter(-1), top) << "ids compare on 16 bits";

    CharacterDef* a1 = Define(f.movie, 10, CharacterDef::kAlias);
    CharacterDef* a2 = Define(f.movie, 11, CharacterDef::kAlias);
    a2->data = five;
    a1->data = a2;
    EXPECT_EQ(f.movie.FindCharacter(10), five) << "alias to alias to shape";
    EXPECT_EQ(f.movie.CreateCharacter(10), nullptr) << "an alias holds its id";
    f.movie.FreeCharacter(five, false);
    EXPECT_EQ(f.movie.FindCharacter(5), nullptr);
    EXPECT_EQ(f.movie.FindCharacter(10), nullptr) << "the target is gone";
    sixtyNine->keep = 1;
    f.movie.FreeCharacter(sixtyNine, false);
    EXPECT_EQ(f.movie.FindCharacter(69), sixtyNine) << "kept without force";
    f.movie.FreeCharacter(sixtyNine, true);
    EXPECT_EQ(f.movie.FindCharacter(69), nullptr);
}

TEST(Dictionary, ExportAssets) {
    // Export 3 before it is defined, then 4 as "b" and "c", then a lying count.
    Fixture f("raw 56 " + WordHex(1) + WordHex(3) + TextHex("early") + "\n" +   //
              "raw 56 " + WordHex(2) + WordHex(4) + TextHex("b") + WordHex(4) + TextHex("c") + "\n" + //
              "raw 56 " + WordHex(9) + WordHex(4) + TextHex("moved") + WordHex(7) + "6E6F7A65726F\n" + //
              "end\n");
    Define(f.movie, 4, CharacterDef::kSprite);
    CharacterDef* seven = Define(f.movie, 7, CharacterDef::kShape);
    f.Run();
    Define(f.movie, 3, CharacterDef::kShape);
    EXPECT_EQ(f.movie.FindExport("early"), nullptr) << "exported before its definition";
    EXPECT_EQ(f.movie.FindExport("b"), f.movie.FindCharacter(4));
    EXPECT_EQ(f.movie.FindExport("c"), f.movie.FindCharacter(4));
    EXPECT_EQ(f.movie.FindExport("moved"), f.movie.FindCharacter(4));
    EXPECT_EQ(f.movie.FindExport("nozero"), nullptr) << "a name without its zero is not read";
    EXPECT_EQ(f.movie.exportedNames.entryCount, 3u);
    EXPECT_EQ(seven->exportedName, nullptr);
    EXPECT_EQ(f.movie.FindExport("B"), nullptr);
    EXPECT_EQ(static_cast<const MovieStream&>(f.movie).FindExport(nullptr), nullptr);
    EXPECT_EQ(f.movie.ScriptThread::FindExport("b"), f.movie.FindCharacter(4));
    f.movie.FreeCharacter(f.movie.FindCharacter(4), true);
    EXPECT_EQ(f.movie.FindExport("b"), nullptr) << "freeing a record takes its names away";
    EXPECT_EQ(f.movie.exportedNames.entryCount, 0u);
}

TEST(Dictionary, FontNamesByStyle) {
    // Three DefineFont2-style name parts: "Sans" twice and one cut at the tag end.
    Fixture f("raw 10 0453616E73\nraw 10 0453616E73\nraw 10 0453616E73\nraw 10 0953616E\nend\n");
    SwfReader& r = f.movie.reader;
    r.position = f.movie.firstFrame;
    const uint8_t flags[] = {0x01, 0x00, 0x01, 0x00};
    CharacterDef* fonts[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(r.ReadTagHeader(f.movie.dataLength), 10);
        fonts[i] = Define(f.movie, 20 + i, CharacterDef::kFont);
        fonts[i]->tagCode = 48;
        fonts[i]->u.font.flags = flags[i];
        f.movie.RegisterFontName(fonts[i], &r, nullptr);
        EXPECT_LE(r.position, r.tagEnd);
        r.position = r.tagEnd;
    }
    EXPECT_EQ(f.movie.FindFont("Sans", 1), fonts[0]) << "bold";
    EXPECT_EQ(f.movie.FindFont("Sans", 0), fonts[1]) << "regular has its own key";
    EXPECT_EQ(fonts[2]->exportedName, nullptr) << "a second bold Sans is not entered";
    EXPECT_EQ(f.movie.FindFont("San", 0), fonts[3]) << "cut at the tag end";
    EXPECT_EQ(f.movie.FindFont("Sans", 2), nullptr);

    CharacterDef* other = Define(f.movie, 40, CharacterDef::kFont);
    other->tagCode = 10;
    other->u.font.flags = 0x01;
    const uint8_t zero[1] = {0};
    SwfReader empty;
    SwfReader::Init(&empty, zero, 1, nullptr);
    f.movie.RegisterFontName(other, &empty, "Mono");
    EXPECT_EQ(f.movie.FindFont("Mono", 0), other) << "style 0 for other tags; the override names it";
    EXPECT_STREQ(other->u.font.fontName, "Mono");
    EXPECT_EQ(f.movie.ScriptThread::FindFont("Mono", 0), other);
}

TEST(Dictionary, InitActionsRunOnceAndButtonCxform) {
    Fixture f("raw 59 " + WordHex(8) + "0700\nraw 59 " + WordHex(8) + "0700\nraw 59 " + WordHex(9) + "00\nraw 59\n" +
              "raw 23 " + WordHex(12) + "00\nraw 23 " + WordHex(12) + "11\nend\n");
    Define(f.movie, 8, CharacterDef::kSprite);
    Define(f.movie, 9, CharacterDef::kShape);
    CharacterDef* button = Define(f.movie, 12, CharacterDef::kButton);
    f.Run();
    ASSERT_EQ(f.player.actions.entries.Count(), 1u) << "the same sprite twice queues once";
    const ActionQueue::Entry& e = f.player.actions.entries[0];
    EXPECT_EQ(e.queue, ActionQueue::kInit);
    EXPECT_EQ(e.length, 2);
    EXPECT_EQ(e.code[0], 0x07);
    EXPECT_FALSE(e.held);
    ASSERT_NE(button->u.button.cxform, nullptr);
    EXPECT_EQ(button->u.button.cxform[0], 0x00) << "the first DefineButtonCxform wins";
}

TEST(Dictionary, ImportsResolveIntoAliasesAndQueueTheSourcesInitActions) {
    // The source exports sprite 3 as "clip" and has a DoInitAction for it.
    Fixture source("raw 56 " + WordHex(1) + WordHex(3) + TextHex("clip") + "\nraw 59 " + WordHex(3) + "9900\nend\n");
    Define(source.movie, 3, CharacterDef::kSprite);
    source.Run();
    source.player.actions.entries.Clear();
    source.movie.level = 1;
    source.movie.streamFlags |= MovieStream::kComplete;

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SwfGen::Compile("raw 71 " + TextHex("lib.swf") + "0100" + WordHex(2) + WordHex(10) + TextHex("clip") + WordHex(11) +
                                    TextHex("missing") + "\nend\n",
                                &bytes, &error))
        << error;
    CorePlayer& player = source.player;
    MovieStream importer(&player);
    importer.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size()));
    importer.level = 2;
    source.movie.nextLevel = &importer;
    Fixture::RunOn(importer);
    ASSERT_GT(importer.importData, 0);
    importer.importWait = 1;
    player.actions.Queue(ActionQueue::kNormal, &importer, &importer, bytes.data(), 1);
    EXPECT_EQ(player.actions.HeldCount(), 1u) << "actions wait for the import";

    EXPECT_TRUE(importer.ImportsReady()) << "ready once the source is complete";
    EXPECT_EQ(importer.importWait, -1);
    EXPECT_EQ(player.actions.HeldCount(), 0u);
    EXPECT_EQ(importer.FindCharacter(10), nullptr) << "without security contexts nothing is imported";

    importer.ClearDefinitions();
    Fixture::RunOn(importer);
    importer.importWait = 1;
    importer.ResolveImports(&source.movie, true);
    EXPECT_EQ(importer.FindCharacter(10), source.movie.FindCharacter(3));
    EXPECT_EQ(importer.FindCharacter(11), nullptr) << "a name the source does not export";
    const CharacterDef* entered = importer.FindExport("clip");
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->type, CharacterDef::kAlias) << "the name is entered with the alias";
    EXPECT_EQ(entered->AliasTarget(), source.movie.FindCharacter(3));
    ASSERT_EQ(player.actions.entries.Count(), 2u);
    EXPECT_EQ(player.actions.entries[1].code[0], 0x99) << "the source's DoInitAction is queued";
    EXPECT_EQ(player.actions.entries[1].thread, &importer);
    source.movie.nextLevel = nullptr;
}

TEST(Dictionary, MoviesImportingFromEachOtherEndTheirLookups) {
    Fixture a("end\n");
    CorePlayer& player = a.player;
    MovieStream b(&player);
    b.BeginStream(a.bytes.data(), static_cast<int32_t>(a.bytes.size()));
    b.level = 1;
    a.movie.nextLevel = &b;
    a.movie.importedMovies.Set(reinterpret_cast<uintptr_t>(&b), &b);
    b.importedMovies.Set(reinterpret_cast<uintptr_t>(&a.movie), &a.movie);
    a.movie.linkedMovie = &b;
    b.linkedMovie = &a.movie;
    EXPECT_EQ(a.movie.FindExport("none"), nullptr);
    EXPECT_EQ(b.FindExport("none"), nullptr);
    a.movie.importWait = 1;
    b.importWait = 0;
    a.movie.streamFlags |= MovieStream::kComplete;
    b.streamFlags |= MovieStream::kComplete;
    EXPECT_FALSE(a.movie.ImportsReady()) << "both keep waiting";
    EXPECT_FALSE(b.ImportsReady());
    a.movie.nextLevel = nullptr;
}

TEST(Dictionary, PurgeBitmapsSparesLockedOnes) {
    Fixture f("end\n");
    CharacterDef* free = Define(f.movie, 1, CharacterDef::kBitmap);
    CharacterDef* locked = Define(f.movie, 2, CharacterDef::kBitmap);
    free->u.bitmap.storage = static_cast<uint8_t*>(PlayerMemory::Allocate(nullptr, nullptr, 64));
    locked->u.bitmap.storage = static_cast<uint8_t*>(PlayerMemory::Allocate(nullptr, nullptr, 64));
    locked->u.bitmap.lockCount = 1;
    f.movie.PurgeBitmaps();
    EXPECT_EQ(free->u.bitmap.storage, nullptr);
    EXPECT_NE(locked->u.bitmap.storage, nullptr);
}

} // namespace
