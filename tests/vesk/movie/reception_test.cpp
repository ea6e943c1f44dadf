#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviechecks.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/substitutemovie.h"
#include "vesk/support/hostmemory.h"
#include "vesk/system/playermemory.h"
#include "swfgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Vesk;

// Every kind of definition a menu movie holds, large enough for several chunks.
const char* const kEveryKind = R"(
version 8
fileattributes 0
background 10 20 30
jpegtables
bits 1 32 32
jpeg2 2 48 40
jpeg3 3 40 24
lossless 4 3 33 17
lossless 5 4 31 9
lossless 6 5 64 64
lossless2 7 3 20 20
lossless2 8 5 64 48
rawbitmap 9 1 8 4 1 3
extimage 10 16 16 "sign"
shape 11 8 64 48
font3 12 "Menu Sans"
sprite 13
place 11 1
showframe
doaction
push s:"a" i:1
setvariable
end
enddo
showframe
endsprite
export 11 "box" 13 "clip"
place 13 1
doaction
push s:"x" d:1.5
setvariable
stop
end
enddo
showframe
showframe
end
)";

std::vector<uint8_t> Build(const std::string& signature, const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SwfGen::Compile("signature " + signature + "\n" + text, &bytes, &error)) << error;
    return bytes;
}

std::string DictionaryDump(const MovieStream& m) {
    std::map<int32_t, std::string> lines;
    for (const CharacterDef* head : m.dictionary)
        for (const CharacterDef* c = head; c != nullptr; c = c->next)
            lines[c->id] = std::to_string(c->id) + ":" + std::to_string(c->type) + ":" + std::to_string(c->tagCode) +
                           ":" + std::to_string(c->dataLength) + (c->exportedName ? ":" + std::string(c->exportedName) : "");
    std::string out;
    for (const auto& l : lines)
        out += l.second + "\n";
    return out;
}

class Reception : public ::testing::Test {
protected:
    VeskTest::LibraryScope library;
};

struct Step {
    int32_t loaded;
    int32_t total;
    int32_t frames;
};

struct LoadResult {
    bool stopped = false;
    std::vector<Step> steps;
    std::string dictionary;
    int32_t frameCount = 0;
    int32_t framesLoaded = 0;
    int32_t state = 0;
    uint32_t capacity = 0;
    int32_t lastError = 0;
};

// Feeds bytes as the host would: into the buffer the stream names, at most chunk
// bytes a time, with the total known or not.
LoadResult Feed(const std::vector<uint8_t>& bytes, int32_t chunk, bool knownTotal, bool plainMovies) {
    LoadResult result;
    CorePlayer player;
    player.acceptPlainMovies = plainMovies;
    MovieStream movie(&player);
    player.levelZero = &movie;
    movie.streamFlags |= MovieStream::kLevelMovie;
    LoadEntry entry;
    const int32_t size = static_cast<int32_t>(bytes.size());
    int32_t space = 0;
    uint8_t* p = movie.AllocReceiveBuffer(knownTotal ? size : -1, &space);
    if (knownTotal)
        movie.SetExpectedSize(size);
    int32_t offset = 0;
    while (offset < size) {
        if (p == nullptr) {
            result.stopped = true;
            break;
        }
        const int32_t n = std::min({chunk, space, size - offset});
        if (n <= 0) {
            result.stopped = true;
            break;
        }
        std::memcpy(p, bytes.data() + offset, static_cast<size_t>(n));
        offset += n;
        p = movie.WriteData(&entry, &p, n, &space);
        result.steps.push_back({movie.contentKind == 1 ? movie.dataLength : 0, movie.totalLength, movie.framesLoaded});
    }
    if (!result.stopped) {
        movie.EndOfData(&entry);
        result.steps.push_back({movie.dataLength, movie.totalLength, movie.framesLoaded});
    }
    result.state = movie.state;
    result.capacity = movie.capacity;
    result.framesLoaded = movie.framesLoaded;
    result.frameCount = movie.frameCount;
    result.lastError = player.lastError;
    if (movie.state == 0 && (movie.streamFlags & MovieStream::kComplete)) {
        movie.GotoFrame(movie.frameCount - 1, false);
        result.dictionary = DictionaryDump(movie);
    }
    return result;
}

TEST_F(Reception, EveryDeliveryGivesTheSameMovie) {
    const std::vector<uint8_t> plain = Build("NQD", kEveryKind);
    ASSERT_GT(plain.size(), 3u * 8192u) << "the movie must span several chunks";
    // The reference: the whole block at once.
    CorePlayer player;
    MovieStream reference(&player);
    player.levelZero = &reference;
    ASSERT_EQ(reference.StartMovie(plain.data(), static_cast<int32_t>(plain.size()), MovieStream::kCopy) & 0xFF, 1);
    reference.GotoFrame(reference.frameCount - 1, false);
    const std::string dictionary = DictionaryDump(reference);
    ASSERT_NE(dictionary.find("11:0:2"), std::string::npos);
    ASSERT_NE(dictionary.find(":box"), std::string::npos);
    ASSERT_NE(dictionary.find("12:3:75"), std::string::npos);
    EXPECT_EQ(reference.frameCount, 2);
    EXPECT_EQ(reference.framesLoaded, MovieStream::kAllFramesLoaded);

    for (const char* signature : {"NQD", "FWS", "CWS"}) {
        const std::vector<uint8_t> bytes = Build(signature, kEveryKind);
        const uint32_t declared = static_cast<uint32_t>(plain.size());
        for (int32_t chunk : {1 << 30, 8192, 1}) {
            for (bool known : {true, false}) {
                SCOPED_TRACE(std::string(signature) + " chunk " + std::to_string(chunk) + (known ? " known" : " unknown"));
                const LoadResult r = Feed(bytes, chunk, known, true);
                ASSERT_FALSE(r.stopped);
                EXPECT_EQ(r.state, 0);
                EXPECT_EQ(r.capacity, declared);
                EXPECT_EQ(r.frameCount, 2);
                EXPECT_EQ(r.framesLoaded, MovieStream::kAllFramesLoaded);
                EXPECT_EQ(r.dictionary, dictionary);
                // Bytes loaded only grow, frames only grow, and both end complete.
                for (size_t i = 1; i < r.steps.size(); ++i) {
                    EXPECT_GE(r.steps[i].loaded, r.steps[i - 1].loaded);
                    EXPECT_GE(r.steps[i].frames, r.steps[i - 1].frames);
                }
                EXPECT_EQ(r.steps.back().loaded, static_cast<int32_t>(declared));
                EXPECT_EQ(r.steps.back().total, static_cast<int32_t>(declared));
                if (std::string(signature) != "CWS" && chunk == 8192 && known) {
                    // An uncompressed movie counts exactly what arrived.
                    for (size_t i = 0; i + 1 < r.steps.size(); ++i)
                        EXPECT_EQ(r.steps[i].loaded, std::min<int32_t>(8192 * static_cast<int32_t>(i + 1), declared));
                }
            }
        }
    }
}

TEST_F(Reception, StandardSignaturesNeedTheSwitch) {
    const std::vector<uint8_t> bytes = Build("FWS", kEveryKind);
    const LoadResult off = Feed(bytes, 8192, true, false);
    EXPECT_TRUE(off.stopped);
    EXPECT_EQ(off.state, -1);
    EXPECT_EQ(off.lastError, 0);
    const LoadResult on = Feed(bytes, 8192, true, true);
    EXPECT_FALSE(on.stopped);
    EXPECT_EQ(on.state, 0);
    EXPECT_EQ(on.lastError, 254);
    CorePlayer player;
    MovieStream movie(&player);
    EXPECT_EQ(movie.StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), MovieStream::kBorrow), 0);
    EXPECT_EQ(movie.state, -1);
}

TEST_F(Reception, OneBlockCompressedInflatesIntoItsDeclaredLength) {
    const std::vector<uint8_t> plain = Build("NQD", kEveryKind);
    const std::vector<uint8_t> packed = Build("CWS", kEveryKind);
    CorePlayer player;
    player.acceptPlainMovies = true;
    MovieStream movie(&player);
    auto* owned = static_cast<uint8_t*>(PlayerMemory::Allocate(nullptr, nullptr, packed.size()));
    std::memcpy(owned, packed.data(), packed.size());
    ASSERT_EQ(movie.StartMovie(owned, static_cast<int32_t>(packed.size()), MovieStream::kTakeOver) & 0xFF, 1);
    EXPECT_EQ(std::memcmp(movie.dataBuffer, "FWS", 3), 0);
    EXPECT_EQ(movie.dataLength, static_cast<int32_t>(plain.size()));
    EXPECT_EQ(std::memcmp(movie.dataBuffer + 8, plain.data() + 8, plain.size() - 8), 0);
    EXPECT_EQ(movie.dataBuffer[movie.dataLength], 0);
    EXPECT_TRUE(movie.streamFlags & MovieStream::kCompressed);
    EXPECT_EQ(movie.inflater, nullptr) << "released once inflated";
}

TEST_F(Reception, ActionScript3MovieLoadsTheSubstitute) {
    const std::vector<uint8_t> bytes = Build("NQD", "version 9\nfileattributes 8\nshowframe\nshowframe\nend\n");
    CorePlayer player;
    MovieStream movie(&player);
    player.levelZero = &movie;
    EXPECT_EQ(movie.StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), MovieStream::kCopy) & 0xFF, 1);
    EXPECT_EQ(player.lastError, 15);
    EXPECT_EQ(movie.capacity, 3032u);
    EXPECT_EQ(movie.dataLength, 3032);
    EXPECT_EQ(std::memcmp(movie.header, "FWS\x07\xd8\x0b\0\0", 8), 0);
    EXPECT_EQ(movie.version, 7);
    EXPECT_EQ(movie.frameCount, 1);
    EXPECT_EQ(movie.framesLoaded, MovieStream::kAllFramesLoaded);
    // Version 8 with the same flag is no ActionScript 3 movie.
    const std::vector<uint8_t> eight = Build("NQD", "version 8\nfileattributes 8\nshowframe\nend\n");
    MovieStream other(&player);
    player.lastError = 0;
    other.StartMovie(eight.data(), static_cast<int32_t>(eight.size()), MovieStream::kBorrow);
    EXPECT_EQ(player.lastError, 0);
    EXPECT_EQ(other.dataBuffer, eight.data());
}

TEST_F(Reception, ShortBlockKeepsWhatArrived) {
    const std::vector<uint8_t> bytes = Build("NQD", kEveryKind);
    CorePlayer player;
    MovieStream movie(&player);
    ASSERT_EQ(movie.StartMovie(bytes.data(), 200, MovieStream::kCopy) & 0xFF, 1);
    EXPECT_EQ(movie.dataLength, 200);
    EXPECT_EQ(movie.capacity, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(movie.reader.length, 200);
    EXPECT_FALSE(movie.IsComplete());
}

TEST_F(Reception, ReceiveBufferSizes) {
    struct Row {
        int32_t expected;
        int32_t size;
        int32_t offered;
    };
    const Row rows[] = {{-1, 8192, 8192}, {0, 8192, 8192}, {1, 33, 32}, {32, 33, 32}, {33, 34, 33}, {5000, 5001, 5000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        MovieStream movie(nullptr);
        int32_t offered = 0;
        ASSERT_NE(movie.AllocReceiveBuffer(row.expected, &offered), nullptr);
        EXPECT_EQ(movie.rawSize, row.size);
        EXPECT_EQ(offered, row.offered);
        EXPECT_TRUE(movie.streamFlags & MovieStream::kFirstChunkHeld);
    }
    MovieStream huge(nullptr);
    int32_t offered = 0;
    EXPECT_EQ(huge.AllocReceiveBuffer(static_cast<int32_t>(MovieStream::kMaxMovieBytes) + 1, &offered), nullptr);
}

TEST_F(Reception, SniffingShortFirstChunks) {
    struct Row {
        const char* bytes;
        int32_t length;
        LoadTarget target;
        uint8_t loaderFlags;
        int32_t answer;
        bool compressed;
    };
    const char cws[] = "CWS\x08\x40\x00\x00\x00xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    const Row rows[] = {
        {"NQ", 2, LoadTarget::kUndefined, 0, -1, false},
        {cws, 20, LoadTarget::kUndefined, 0, -1, false},
        {cws, 26, LoadTarget::kUndefined, 0, -1, false},
        {cws, 27, LoadTarget::kUndefined, 0, 1, true},
        {"nqd\x08xxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 27, LoadTarget::kUndefined, 0, 1, false},
        {"<?xml version", 13, LoadTarget::kUndefined, 0, 0, false},
        {"a=1&b=2", 7, LoadTarget::kObject, 0, 1, false},
        {"a=1&b=2", 7, LoadTarget::kPath, 0, 2, false},
        {"a=1&b=2", 7, LoadTarget::kPath, LoadEntry::kExpectsMovie, 0, false},
        {"FWS\x08", 4, LoadTarget::kNumber, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.bytes, static_cast<size_t>(std::min(row.length, 5))) + " " + std::to_string(row.length));
        MovieStream movie(nullptr);
        int32_t offered = 0;
        uint8_t* buffer = movie.AllocReceiveBuffer(-1, &offered);
        std::memcpy(buffer, row.bytes, static_cast<size_t>(row.length));
        movie.rawLength = row.length;
        movie.target = row.target;
        movie.loaderFlags = row.loaderFlags;
        LoadEntry entry;
        EXPECT_EQ(movie.SniffFirstChunk(&entry), row.answer);
        EXPECT_EQ((movie.streamFlags & MovieStream::kCompressed) != 0, row.compressed);
        if (row.answer >= 0) {
            EXPECT_EQ(entry.status, row.answer);
        }
    }
}

TEST_F(Reception, UnsizedOtherDataGrowsByDoubling) {
    CorePlayer player;
    MovieStream movie(&player);
    movie.target = LoadTarget::kPath;
    LoadEntry entry;
    int32_t space = 0;
    uint8_t* p = movie.AllocReceiveBuffer(-1, &space);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "name" + std::to_string(i) + "=v&";
    size_t offset = 0;
    std::vector<int32_t> capacities;
    while (offset < text.size()) {
        const int32_t n = std::min<int32_t>(space, static_cast<int32_t>(text.size() - offset));
        std::memcpy(p, text.data() + offset, static_cast<size_t>(n));
        offset += static_cast<size_t>(n);
        p = movie.WriteData(&entry, &p, n, &space);
        ASSERT_NE(p, nullptr);
        if (capacities.empty() || capacities.back() != movie.otherCapacity)
            capacities.push_back(movie.otherCapacity);
    }
    movie.EndOfData(&entry);
    EXPECT_EQ(entry.status, 2);
    EXPECT_EQ(movie.contentKind, 2);
    ASSERT_GE(capacities.size(), 2u);
    EXPECT_EQ(capacities[0], 16384);
    EXPECT_EQ(capacities[1], 2 * (16384 + 8192)) << "twice the bytes needed";
    EXPECT_EQ(movie.otherLength, static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::memcmp(movie.otherData, text.data(), text.size()), 0);
    char* decoded = movie.DecodeLoadedText(true);
    EXPECT_EQ(std::string(decoded), text);
    PlayerMemory::Free(decoded);
}

TEST_F(Reception, UnsizedMovieDataGrowsBeyondTheNeed) {
    CorePlayer player;
    MovieStream movie(&player);
    movie.target = LoadTarget::kObject; // movie data for a script object: no header
    LoadEntry entry;
    int32_t space = 0;
    uint8_t* p = movie.AllocReceiveBuffer(-1, &space);
    const std::string text(20000, 'q');
    size_t offset = 0;
    while (offset < text.size()) {
        const int32_t n = std::min<int32_t>(space, static_cast<int32_t>(text.size() - offset));
        std::memcpy(p, text.data() + offset, static_cast<size_t>(n));
        offset += static_cast<size_t>(n);
        p = movie.WriteData(&entry, &p, n, &space);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<int64_t>(movie.capacity), movie.dataLength + MovieStream::kUnsizedSlack);
        break;
    }
}

TEST_F(Reception, DeclaredLengthsAboveTheCapAreRefused) {
    // FWS, version 8, length 0xFFFFFFFF and 0x10000001: never a wrapped buffer size.
    for (uint32_t declared : {0xFFFFFFFFu, MovieStream::kMaxMovieBytes + 1, 0x80000000u}) {
        SCOPED_TRACE(declared);
        std::vector<uint8_t> bytes = Build("NQD", kEveryKind);
        std::memcpy(bytes.data() + 4, &declared, 4);
        const LoadResult chunked = Feed(bytes, 8192, false, true);
        EXPECT_TRUE(chunked.stopped);
        EXPECT_EQ(chunked.state, -1);
        CorePlayer player;
        MovieStream movie(&player);
        EXPECT_EQ(movie.StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), MovieStream::kCopy), 0);
        EXPECT_EQ(movie.state, -1);
    }
}

TEST_F(Reception, DecodeLoadedTextByByteOrderMark) {
    struct Row {
        std::vector<uint8_t> bytes;
        std::string text;
    };
    const Row rows[] = {
        {{0xEF, 0xBB, 0xBF, 'a', '=', 0xC3, 0xA9}, "a=\xC3\xA9"},
        {{0xFF, 0xFE, 'a', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}, "a\xC3\xA9\xF0\x9F\x98\x80"},
        {{0xFE, 0xFF, 0, 'a', 0x20, 0xAC}, "a\xE2\x82\xAC"},
        {{0xFF, 0xFE, 0x00, 0xD8, 'b', 0}, "\xEF\xBF\xBD" "b"},
        {{'p', 'l', 'a', 'i', 'n'}, "plain"},
        {{0xFF, 0xFE, 'x'}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        MovieStream movie(nullptr);
        movie.contentKind = 2;
        movie.otherData = static_cast<uint8_t*>(PlayerMemory::Allocate(nullptr, nullptr, row.bytes.size()));
        std::memcpy(movie.otherData, row.bytes.data(), row.bytes.size());
        movie.otherLength = static_cast<int32_t>(row.bytes.size());
        char* text = movie.DecodeLoadedText(false);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), row.text);
        PlayerMemory::Free(text);
    }
}

TEST_F(Reception, PublishingGoesToObjectTargetsOnly) {
    MovieStream movie(nullptr);
    movie.PublishBytesTotal(-5);
    EXPECT_EQ(movie.publishedTotal, -1);
    movie.target = LoadTarget::kObject;
    movie.PublishBytesTotal(-5);
    EXPECT_EQ(movie.publishedTotal, 0);
    movie.SetExpectedSize(1234);
    EXPECT_EQ(movie.totalLength, 1234);
    EXPECT_EQ(movie.publishedTotal, 1234);
}

// A movie takes the sandbox context of its URL from the player's domain list, by
// its kind (the UseNetwork flag and the sandbox mode); it holds a reference of it.
TEST_F(Reception, MoviesTakeTheSandboxContextOfTheirUrl) {
    struct Case {
        const char* what;
        const char* url;
        int32_t fileAttributes;
        int32_t sandboxMode;
        int32_t level;
        bool assigned;
        int32_t domainType;
    };
    const Case cases[] = {
        {"local file", "file:///ui/menu.swf", 0, 2, 0, true, kSandboxLocalWithFile},
        {"local file using the network", "file:///ui/menu.swf", 1, 2, 0, true, kSandboxLocalWithNetwork},
        {"network movie", "http://example.com/ui/menu.swf", 1, 2, 0, true, kSandboxRemote},
        {"another sandbox mode", "file:///ui/menu.swf", 0, 1, 0, true, kSandboxLocalTrusted},
        {"library level", "file:///ui/library.swf", 0, 2, 15999, false, 0},
        {"level above the numbered ones", "file:///ui/library.swf", 0, 2, 0x7EFFFFFE, false, 0},
        {"no URL", "", 0, 2, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes =
            Build("NQD", "version 8\nfileattributes " + std::to_string(c.fileAttributes) + "\nshowframe\nend\n");
        CorePlayer player;
        SandboxContext* before = player.FindOrCreateContext("http://host.example/start.swf", kSandboxLocalWithFile);
        ASSERT_NE(before, nullptr);
        SandboxContext* assigned = nullptr;
        {
            MovieStream movie(&player);
            movie.level = c.level;
            movie.sandboxMode = c.sandboxMode;
            ASSERT_TRUE(movie.movieUrl.Set(c.url, nullptr, false));
            movie.localFile = movie.movieUrl.kind == UrlRecord::kLocalFile;
            movie.SetSecurityContext(before);
            ASSERT_EQ(movie.StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), MovieStream::kBorrow) & 0xFF, 1);
            assigned = movie.securityContext;
            ASSERT_NE(assigned, nullptr);
            if (!c.assigned) {
                EXPECT_EQ(assigned, before) << "the movie keeps its context";
                continue;
            }
            EXPECT_NE(assigned, before);
            EXPECT_STREQ(assigned->url.Text(), c.url);
            ASSERT_NE(assigned->domain, nullptr);
            EXPECT_EQ(assigned->domain->sandboxType, c.domainType);
            EXPECT_EQ(assigned->refCount, 2) << "the list's and the movie's";
            EXPECT_EQ(before->refCount, 1) << "the old context was let go";
        }
        EXPECT_EQ(assigned->refCount, 1) << "the movie's reference went with it";
    }
}

// Before version 7 a movie takes a fresh context for its URL (the older one goes
// stale); from version 7 movies of one URL share it.
TEST_F(Reception, MoviesBeforeVersion7TakeAFreshContextForTheirUrl) {
    for (int32_t version : {6, 7}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> bytes =
            Build("NQD", "version " + std::to_string(version) + "\nfileattributes 0\nshowframe\nend\n");
        CorePlayer player;
        MovieStream first(&player);
        MovieStream second(&player);
        for (MovieStream* movie : {&first, &second}) {
            ASSERT_TRUE(movie->movieUrl.Set("http://example.com/ui/menu.swf", nullptr, false));
            ASSERT_EQ(movie->StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), MovieStream::kBorrow) & 0xFF, 1);
            ASSERT_NE(movie->securityContext, nullptr);
        }
        if (version < 7) {
            EXPECT_NE(second.securityContext, first.securityContext);
            EXPECT_EQ(first.securityContext->stale, 1);
        } else {
            EXPECT_EQ(second.securityContext, first.securityContext);
            EXPECT_EQ(first.securityContext->refCount, 3);
        }
    }
}

// Variables or XML text mark the context of the stream that received them; a movie does not.
TEST_F(Reception, OtherDataMarksTheContextThatReceivedIt) {
    const std::string text = "a=1&b=2";
    const std::vector<uint8_t> movieBytes = Build("NQD", "version 8\nfileattributes 0\nbackground 1 2 3\nshowframe\nend\n");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        LoadTarget target;
        bool marked;
    };
    const Case cases[] = {
        {"variables", std::vector<uint8_t>(text.begin(), text.end()), LoadTarget::kPath, true},
        {"movie", movieBytes, LoadTarget::kUndefined, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CorePlayer player;
        player.acceptPlainMovies = true;
        SandboxContext* context = player.FindOrCreateContext("http://example.com/data", kSandboxLocalWithFile);
        ASSERT_NE(context, nullptr);
        MovieStream movie(&player);
        movie.target = c.target;
        movie.SetSecurityContext(context);
        LoadEntry entry;
        const int32_t size = static_cast<int32_t>(c.bytes.size());
        int32_t space = 0;
        uint8_t* p = movie.AllocReceiveBuffer(size, &space);
        movie.SetExpectedSize(size);
        ASSERT_NE(p, nullptr);
        ASSERT_GE(space, size);
        std::memcpy(p, c.bytes.data(), c.bytes.size());
        movie.WriteData(&entry, &p, size, &space);
        EXPECT_EQ(movie.contentKind, c.marked ? 2 : 1);
        EXPECT_EQ((context->flags & SandboxContext::kReceivedData) != 0, c.marked);
    }
}

} // namespace
