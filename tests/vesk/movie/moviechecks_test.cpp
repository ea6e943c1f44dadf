#include "vesk/movie/moviechecks.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/inflatestream.h"
#include "vesk/support/hostmemory.h"
#include "swfgen.h"
#include "vesk/support/swfcompile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Vesk;


const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

TEST(MovieChecks, Sniffers) {
    EXPECT_TRUE(HasMovieSignature(U("fws"), 3)) << "the sniffer ignores case";
    EXPECT_TRUE(HasMovieSignature(U("<?xml"), 5));
    EXPECT_FALSE(HasMovieSignature(U("FW"), 2));
    EXPECT_TRUE(HasCompressedSignature(U("cWs"), 3));
    EXPECT_FALSE(HasCompressedSignature(U("CW"), 2));
    EXPECT_TRUE(HasPrivateSignature(U("NQD"), 3));
    EXPECT_EQ(SignatureVersion(U("FWS\x07"), 4), 7);
    EXPECT_EQ(SignatureVersion(U("FWS"), 3), 0);
    EXPECT_TRUE(IsOtherData(U("a=1&"), 4));
    EXPECT_FALSE(IsOtherData(U("CWS\x08"), 4));
    EXPECT_FALSE(IsOtherData(U("abc"), 3));
}

TEST(MovieChecks, HeaderFieldsRateAndCount) {
    struct Case {
        uint32_t rate;
        uint32_t count;
        bool ok;
    };
    const Case cases[] = {{1, 1, false}, {2, 1, true}, {0x0C00, 1, true}, {30720, 1, true}, {30721, 1, false},
                          {0, 1, false}, {0x0C00, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<uint8_t> bytes =
            Compile("rate " + std::to_string(c.rate) + "\ncount " + std::to_string(c.count) + "\nend\n");
        EXPECT_EQ(CheckHeaderFields(bytes.data() + 8, static_cast<int64_t>(bytes.size()) - 8), c.ok);
    }
    // A 17-byte RECT cut short is refused, not read past.
    const std::vector<uint8_t> wide = Compile("rect -1073741824 1073741823 -1 1\nend\n");
    std::vector<uint8_t> cut(wide.begin() + 8, wide.begin() + 8 + 19);
    EXPECT_FALSE(CheckHeaderFields(cut.data(), static_cast<int64_t>(cut.size())));
    EXPECT_FALSE(CheckHeaderFields(nullptr, 0));
}

TEST(MovieChecks, AcceptMovieTable) {
    VeskTest::LibraryScope library;
    struct Case {
        std::string description;
        bool standardSwitch;
        bool accepted;
        bool reported254;
    };
    const Case cases[] = {
        {"showframe\nend", false, true, false},
        {"signature FWS\nversion 9\nshowframe\nend", false, false, false},
        {"signature CWS\nversion 8\nshowframe\nend", false, false, false},
        {"signature FWS\nversion 9\nshowframe\nend", true, true, true},
        {"signature FWS\nversion 10\nshowframe\nend", true, false, true},
        {"signature FWS\nversion 0\nshowframe\nend", true, false, true},
        {"signature fws\nversion 8\nshowframe\nend", true, false, true},
        {"signature CWS\nversion 8\nlabel \"abcdefghijklmnop\"\nshowframe\nend", true, true, true},
        {"signature CWS\nversion 8\nshowframe\nend", true, false, true}, // too little comes out
        {"signature CWS\nversion 8\nrate 1\nlabel \"abcdefghijklmnop\"\nshowframe\nend", true, false, true},
        {"rate 1\nshowframe\nend", false, false, false},
        {"count 0\nend", false, false, false},
        {"length 5000\nrate 1\nshowframe\nend", false, true, false},
        {"length 7\nshowframe\nend", false, false, false},
        {"rect 0 0 0 0\nshowframe\nraw 9 01\nend", false, false, false}, // 20 bytes declared
        {"length 20\nrect 0 0 0 0\nshowframe\nend", false, true, false},          // shorter than declared
        {"showframe\nend\ntruncate 7", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const std::vector<uint8_t> bytes = Compile(c.description + "\n");
        CorePlayer player;
        player.acceptPlainMovies = c.standardSwitch;
        EXPECT_EQ(AcceptMovie(bytes.data(), static_cast<int64_t>(bytes.size()), true, true, &player), c.accepted);
        EXPECT_EQ(player.lastError == 254, c.reported254);
    }
}

TEST(MovieChecks, FirstTagFlags) {
    const std::vector<uint8_t> network = Compile("raw 69 01000000\nend\n");
    const std::vector<uint8_t> as3 = Compile("raw 69 08000000\nend\n");
    const std::vector<uint8_t> plain = Compile("background 1 2 3\nend\n");
    ASSERT_GE(network.size(), 27u);
    EXPECT_EQ(LocalSandboxFlag(network.data(), static_cast<int64_t>(network.size()), true), 1);
    EXPECT_EQ(LocalSandboxFlag(network.data(), static_cast<int64_t>(network.size()), false), 0);
    EXPECT_EQ(LocalSandboxFlag(network.data(), 26, true), -1) << "26 bytes are too few";
    EXPECT_EQ(LocalSandboxFlag(as3.data(), static_cast<int64_t>(as3.size()), true), 0);
    EXPECT_EQ(IsAs3Movie(as3.data(), static_cast<int64_t>(as3.size())), 3);
    EXPECT_EQ(IsAs3Movie(network.data(), static_cast<int64_t>(network.size())), 2);
    EXPECT_EQ(IsAs3Movie(plain.data(), static_cast<int64_t>(plain.size())), 2);
    std::vector<uint8_t> bad = Compile("raw 69 long\nend\n");
    bad[21 + 5] = 0x80; // the long length of the first tag
    EXPECT_EQ(IsAs3Movie(bad.data(), static_cast<int64_t>(bad.size())), -2);
}

TEST(Inflater, ChunkedInflateMatchesTheMovie) {
    VeskTest::LibraryScope library;
    std::string text = "signature CWS\n";
    for (int i = 0; i < 200; ++i)
        text += "label \"frame" + std::to_string(i) + "\"\nshowframe\n";
    text += "end\n";
    const std::vector<uint8_t> packed = Compile(text);
    std::vector<uint8_t> plain = Compile("signature FWS" + text.substr(13));
    Inflater inflater;
    ASSERT_TRUE(inflater.Begin());
    std::vector<uint8_t> out(plain.size() - 8 + 1);
    uint32_t written = 0;
    for (size_t at = 8; at < packed.size(); at += 7) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(7, packed.size() - at));
        uint32_t produced = 0;
        ASSERT_TRUE(inflater.Step(packed.data() + at, count, out.data() + written,
                                  static_cast<uint32_t>(out.size()) - written, &produced));
        written += produced;
    }
    EXPECT_TRUE(inflater.Finished());
    EXPECT_EQ(written, plain.size() - 8);
    EXPECT_TRUE(std::equal(plain.begin() + 8, plain.end(), out.begin()));
    uint32_t produced = 5;
    EXPECT_TRUE(inflater.Step(packed.data(), 4, out.data(), 4, &produced)) << "a finished stream ignores input";
    EXPECT_EQ(produced, 0u);

    Inflater broken;
    ASSERT_TRUE(broken.Begin());
    const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(broken.Step(garbage, 4, out.data(), 16, &produced));
}

} // namespace

namespace {

void* Allocate(void* user, uint32_t size) {
    ++*static_cast<int*>(user);
    return *static_cast<int*>(user) > 100 ? nullptr : std::malloc(size);
}
void Release(void*, void* block) { std::free(block); }

std::string HexOf(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

TEST(MovieChecks, ReadMovieMetadata) {
    VeskTest::LibraryScope library;
    const std::string small = "<rdf>x</rdf>";
    const std::string large(3000, 'm');
    struct Case {
        std::string description;
        int32_t result;
        std::string text;
    };
    const Case cases[] = {
        {"signature FWS\nraw 69 10000000\nraw 77 " + HexOf(small) + "\nshowframe\nend", 1, small},
        {"signature NQD\nraw 69 10000000\nraw 77 " + HexOf(small) + " long\nshowframe\nend", 1, small},
        {"signature CWS\nraw 69 10000000\nraw 77 " + HexOf(small) + "\nshowframe\nend", 1, small},
        {"signature CWS\nraw 69 10000000\nraw 77 " + HexOf(large) + "\nshowframe\nend", 1, large},
        {"signature FWS\nraw 69 00000000\nraw 77 " + HexOf(small) + "\nshowframe\nend", 0, ""},
        {"signature FWS\nraw 69 10000000\nraw 9 010203\nshowframe\nend", 0, ""},
        {"signature FWS\nraw 69 100000\nraw 77 " + HexOf(small) + "\nshowframe\nend", 0, ""},
        {"signature FWS\nlength 5000\nraw 69 10000000\nraw 77 " + HexOf(small) + "\nend", -1, ""},
        {"signature GIF\nraw 69 10000000\nraw 77 " + HexOf(small) + "\nend", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.substr(0, 40));
        const std::vector<uint8_t> bytes = Compile(c.description + "\n");
        int calls = 0;
        MetadataRequest request{nullptr, 0, Allocate, Release, &calls};
        EXPECT_EQ(ReadMovieMetadata(bytes.data(), static_cast<int64_t>(bytes.size()), &request, nullptr), c.result);
        if (c.result == 1) {
            ASSERT_NE(request.text, nullptr);
            EXPECT_EQ(std::string(request.text, request.length), c.text);
            Release(nullptr, request.text);
        } else {
            EXPECT_EQ(request.text, nullptr);
        }
    }
    // A Metadata tag whose length runs past the compressed body's end.
    std::vector<uint8_t> lying = Compile("signature FWS\nraw 69 10000000\nraw 77 " + HexOf(small) + " long\nend\n");
    const size_t lengthAt = 8 + 9 + 4 + 2 + 4 + 2;
    lying[lengthAt] = 0xFF;
    lying[lengthAt + 1] = 0x7F;
    int calls = 0;
    MetadataRequest request{nullptr, 0, Allocate, Release, &calls};
    EXPECT_EQ(ReadMovieMetadata(lying.data(), static_cast<int64_t>(lying.size()), &request, nullptr), -1);
    EXPECT_EQ(calls, 0) << "nothing is allocated for a tag outside the data";
    calls = 1000;
    const std::vector<uint8_t> ok = Compile("signature FWS\nraw 69 10000000\nraw 77 " + HexOf(small) + "\nend\n");
    EXPECT_EQ(ReadMovieMetadata(ok.data(), static_cast<int64_t>(ok.size()), &request, nullptr), -1) << "no memory";
}

} // namespace
