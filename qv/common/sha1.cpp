#include "qv/common/sha1.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "qv/common/bitrotate.h"
#include "qv/common/staticstring.h"

namespace qv::common {

namespace {

// The report file of a failed self test: written only when this variable names a file
// that already exists.
constexpr const char* kResultsVariable = "QV_SHA1_TEST_RESULTS";
constexpr int kTextSize = 512;

enum SelfTestState : int { kNotRun = 0, kRunning = 1, kDone = 2 };

// The one self test of the process. Threads that reset a context while another thread
// runs it wait for its result; the test's own contexts (its thread) pass through.
struct SelfTest {
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<int> state{kNotRun};
    std::atomic<bool> passed{false};
    bool forceFailure = false;
    StaticString<kTextSize> text;
};

SelfTest& GetSelfTest()
{
    static SelfTest* theSelfTest = new SelfTest;
    return *theSelfTest;
}

thread_local bool tRunningSelfTest = false;

void FormatDigest(const uint8_t* digest, StaticString<64>& text)
{
    text.Clear();
    for (size_t i = 0; i < SHA1::kDigestSize; ++i)
        text.AppendFormatCut("%02X ", digest[i]);
}

struct Vector {
    const char* message;
    int repeat;
    const char* digest;
};

const Vector kVectors[] = {
    {"abc", 1, "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D "},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "84 98 3E 44 1C 3B D2 6E BA AE 4A A1 F9 51 29 E5 E5 46 70 F1 "},
    {"a", 1000000, "34 AA 97 3C D4 C4 DA A4 F6 1E EB 2B DB AD 27 31 65 34 01 6F "},
    {"0123456701234567012345670123456701234567012345670123456701234567", 10,
     "DE A3 56 A2 CD DD 90 C7 A7 EC ED C5 EB B5 63 93 4F 46 04 52 "},
};

struct HmacVector {
    uint8_t keyByte;
    int keyLength;
    const char* key;  // when not null, used instead of keyByte repeated
    const char* data;
    const char* digest;
};

const HmacVector kHmacVectors[] = {
    {0x0b, 20, nullptr, "Hi There", "B6 17 31 86 55 05 72 64 E2 8B C0 B6 FB 37 8C 8E F1 46 BE 00 "},
    {0, 4, "Jefe", "what do ya want for nothing?", "EF FC DF 6A E5 EB 2F A2 D2 74 16 D5 F1 84 DF 9C 25 9A 7C 79 "},
    {0xaa, 80, nullptr, "Test Using Larger Than Block-Size Key - Hash Key First",
     "AA 4A E5 E1 52 72 D0 0E 95 70 56 37 CE 8A 3B 55 ED 40 21 12 "},
    {0xaa, 80, nullptr, "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
     "E8 E9 9D 0F 45 23 7D 78 6D 6B BA A7 96 5C 78 08 BB FF 1A 91 "},
};

// Runs on the testing thread only; the failure text goes into test.text.
bool RunVectors(SelfTest& test)
{
    StaticString<64> got;
    for (const Vector& v : kVectors) {
        SHA1 context;
        for (int i = 0; i < v.repeat; ++i) {
            if (!context.AddMessageChunk(reinterpret_cast<const uint8_t*>(v.message), strlen(v.message))) {
                test.text.FormatCut("Test failed, error: %d", context.GetLastError());
                return false;
            }
        }
        uint8_t digest[SHA1::kDigestSize];
        if (!context.GetDigest(digest)) {
            test.text.FormatCut("Test failed, error: %d", context.GetLastError());
            return false;
        }
        if (test.forceFailure)
            digest[0] ^= 1;
        FormatDigest(digest, got);
        if (strcmp(got, v.digest) != 0) {
            test.text.FormatCut("Result digest [%s] did not match expected digest [%s]", got.GetBuffer(), v.digest);
            return false;
        }
    }
    SHA1 context;
    if (context.AddMessageChunk(nullptr, 512) || context.GetLastError() != SHA1::kErrorNullPointer) {
        test.text.AssignCut("AddMessageChunk(0, 512) should return false, myLastError should be "
                            "ERROR_NULL_POINTER_PARAMETER");
        return false;
    }
    int number = 1;
    for (const HmacVector& v : kHmacVectors) {
        uint8_t key[80];
        if (v.key)
            memcpy(key, v.key, static_cast<size_t>(v.keyLength));
        else
            memset(key, v.keyByte, static_cast<size_t>(v.keyLength));
        uint8_t digest[SHA1::kDigestSize];
        if (!HmacSha1(key, static_cast<uint64_t>(v.keyLength), reinterpret_cast<const uint8_t*>(v.data),
                      strlen(v.data), digest)) {
            test.text.FormatCut("HMAC_SHA1 failed in test %d", number);
            return false;
        }
        FormatDigest(digest, got);
        if (strcmp(got, v.digest) != 0) {
            test.text.FormatCut("Result HMAC digest from test %d [%s] did not match expected digest [%s]", number,
                                got.GetBuffer(), v.digest);
            return false;
        }
        ++number;
    }
    return true;
}

void WriteReport(const char* text)
{
    const char* path = getenv(kResultsVariable);
    if (!path || !*path)
        return;
    FILE* file = fopen(path, "r+");  // an existing file only
    if (!file)
        return;
    fprintf(file, "%s", text);
    fclose(file);
}

// True when the process's SHA-1 may be used.
bool EnsureSelfTest()
{
    if (tRunningSelfTest)
        return true;
    SelfTest& test = GetSelfTest();
    if (test.state.load(std::memory_order_acquire) == kDone)
        return test.passed.load(std::memory_order_acquire);
    std::unique_lock<std::mutex> lock(test.lock);
    if (test.state.load(std::memory_order_relaxed) == kRunning) {
        test.finished.wait(lock, [&] { return test.state.load(std::memory_order_relaxed) == kDone; });
        return test.passed.load(std::memory_order_relaxed);
    }
    if (test.state.load(std::memory_order_relaxed) == kDone)
        return test.passed.load(std::memory_order_relaxed);
    test.state.store(kRunning, std::memory_order_relaxed);
    test.text.Clear();
    lock.unlock();

    tRunningSelfTest = true;
    bool passed = RunVectors(test);
    tRunningSelfTest = false;
    if (!passed)
        WriteReport(test.text);

    lock.lock();
    test.passed.store(passed, std::memory_order_relaxed);
    test.state.store(kDone, std::memory_order_release);
    test.finished.notify_all();
    return passed;
}

} // namespace

bool SHA1::SelfTestPassed()
{
    return EnsureSelfTest();
}

const char* SHA1::GetSelfTestText()
{
    SelfTest& test = GetSelfTest();
    if (test.state.load(std::memory_order_acquire) != kDone)
        return "";
    return test.text;
}

void SHA1::ResetSelfTestForTesting(bool forceFailure)
{
    SelfTest& test = GetSelfTest();
    std::lock_guard<std::mutex> lock(test.lock);
    test.forceFailure = forceFailure;
    test.passed.store(false, std::memory_order_relaxed);
    test.state.store(kNotRun, std::memory_order_release);
}

void SHA1::Reset()
{
    if (!EnsureSelfTest()) {
        myLastError = kErrorSelfTestFailed;
        return;
    }
    myLengthLow = myLengthHigh = 0;
    myBlockIndex = 0;
    myState[0] = 0x67452301;
    myState[1] = 0xEFCDAB89;
    myState[2] = 0x98BADCFE;
    myState[3] = 0x10325476;
    myState[4] = 0xC3D2E1F0;
    myComputed = false;
    myLastError = kSuccess;
}

void SHA1::ProcessBlock(const uint8_t* block)
{
    // The 80-word schedule kept as a ring of 16 words; the rounds are unrolled so the
    // five working words rotate by name instead of by moves.
    uint32_t m[16];
    for (int t = 0; t < 16; ++t)
        m[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 | uint32_t(block[4 * t + 2]) << 8 |
               uint32_t(block[4 * t + 3]);
    uint32_t a = myState[0], b = myState[1], c = myState[2], d = myState[3], e = myState[4];
#define W(t) m[(t)]
#define X(t) (m[(t)&15] = Rotate(m[((t) + 13) & 15] ^ m[((t) + 8) & 15] ^ m[((t) + 2) & 15] ^ m[(t)&15], 1))
#define QV_SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define QV_SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
#define QV_SHA1_F3(b, c, d) (((b) & (c)) + ((d) & ((b) ^ (c))))
#define QV_SHA1_ROUND(f, k, a, b, c, d, e, word)                                                                     \
    e += Rotate(a, 5) + f(b, c, d) + (word) + (k);                                                                   \
    b = Rotate(b, 30)
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, a, b, c, d, e, W(0));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, e, a, b, c, d, W(1));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, d, e, a, b, c, W(2));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, c, d, e, a, b, W(3));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, b, c, d, e, a, W(4));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, a, b, c, d, e, W(5));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, e, a, b, c, d, W(6));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, d, e, a, b, c, W(7));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, c, d, e, a, b, W(8));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, b, c, d, e, a, W(9));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, a, b, c, d, e, W(10));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, e, a, b, c, d, W(11));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, d, e, a, b, c, W(12));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, c, d, e, a, b, W(13));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, b, c, d, e, a, W(14));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, a, b, c, d, e, W(15));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, e, a, b, c, d, X(16));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, d, e, a, b, c, X(17));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, c, d, e, a, b, X(18));
    QV_SHA1_ROUND(QV_SHA1_F1, 0x5A827999, b, c, d, e, a, X(19));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, a, b, c, d, e, X(20));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, e, a, b, c, d, X(21));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, d, e, a, b, c, X(22));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, c, d, e, a, b, X(23));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, b, c, d, e, a, X(24));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, a, b, c, d, e, X(25));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, e, a, b, c, d, X(26));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, d, e, a, b, c, X(27));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, c, d, e, a, b, X(28));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, b, c, d, e, a, X(29));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, a, b, c, d, e, X(30));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, e, a, b, c, d, X(31));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, d, e, a, b, c, X(32));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, c, d, e, a, b, X(33));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, b, c, d, e, a, X(34));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, a, b, c, d, e, X(35));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, e, a, b, c, d, X(36));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, d, e, a, b, c, X(37));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, c, d, e, a, b, X(38));
    QV_SHA1_ROUND(QV_SHA1_F2, 0x6ED9EBA1, b, c, d, e, a, X(39));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, a, b, c, d, e, X(40));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, e, a, b, c, d, X(41));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, d, e, a, b, c, X(42));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, c, d, e, a, b, X(43));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, b, c, d, e, a, X(44));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, a, b, c, d, e, X(45));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, e, a, b, c, d, X(46));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, d, e, a, b, c, X(47));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, c, d, e, a, b, X(48));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, b, c, d, e, a, X(49));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, a, b, c, d, e, X(50));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, e, a, b, c, d, X(51));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, d, e, a, b, c, X(52));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, c, d, e, a, b, X(53));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, b, c, d, e, a, X(54));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, a, b, c, d, e, X(55));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, e, a, b, c, d, X(56));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, d, e, a, b, c, X(57));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, c, d, e, a, b, X(58));
    QV_SHA1_ROUND(QV_SHA1_F3, 0x8F1BBCDC, b, c, d, e, a, X(59));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, a, b, c, d, e, X(60));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, e, a, b, c, d, X(61));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, d, e, a, b, c, X(62));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, c, d, e, a, b, X(63));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, b, c, d, e, a, X(64));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, a, b, c, d, e, X(65));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, e, a, b, c, d, X(66));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, d, e, a, b, c, X(67));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, c, d, e, a, b, X(68));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, b, c, d, e, a, X(69));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, a, b, c, d, e, X(70));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, e, a, b, c, d, X(71));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, d, e, a, b, c, X(72));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, c, d, e, a, b, X(73));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, b, c, d, e, a, X(74));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, a, b, c, d, e, X(75));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, e, a, b, c, d, X(76));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, d, e, a, b, c, X(77));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, c, d, e, a, b, X(78));
    QV_SHA1_ROUND(QV_SHA1_F2, 0xCA62C1D6, b, c, d, e, a, X(79));
#undef W
#undef X
#undef QV_SHA1_F1
#undef QV_SHA1_F2
#undef QV_SHA1_F3
#undef QV_SHA1_ROUND
    myState[0] += a;
    myState[1] += b;
    myState[2] += c;
    myState[3] += d;
    myState[4] += e;
}

bool SHA1::AddMessageChunk(const uint8_t* bytes, uint64_t count)
{
    if (myLastError != kSuccess)
        return false;
    if (myComputed) {
        myLastError = kErrorStateError;
        return false;
    }
    if (count == 0)
        return true;
    if (!bytes) {
        myLastError = kErrorNullPointer;
        return false;
    }
    uint64_t length = uint64_t(myLengthHigh) << 32 | myLengthLow;
    // The bit length must stay inside 64 bits.
    if (count > (~length >> 3)) {
        myLastError = kErrorInputTooLong;
        return false;
    }
    length += count << 3;
    myLengthLow = static_cast<uint32_t>(length);
    myLengthHigh = static_cast<uint32_t>(length >> 32);
    if (myBlockIndex > 0) {
        uint64_t room = 64 - static_cast<uint64_t>(myBlockIndex);
        uint64_t n = count < room ? count : room;
        memcpy(myBlock + myBlockIndex, bytes, static_cast<size_t>(n));
        myBlockIndex = static_cast<int16_t>(myBlockIndex + n);
        bytes += n;
        count -= n;
        if (myBlockIndex < 64)
            return true;
        ProcessBlock(myBlock);
        myBlockIndex = 0;
    }
    for (; count >= 64; bytes += 64, count -= 64)
        ProcessBlock(bytes);
    memcpy(myBlock, bytes, static_cast<size_t>(count));
    myBlockIndex = static_cast<int16_t>(count);
    return true;
}

bool SHA1::GetDigest(uint8_t* digest)
{
    if (myLastError != kSuccess)
        return false;
    if (!digest) {
        myLastError = kErrorNullPointer;
        return false;
    }
    if (!myComputed) {
        // Padding: 0x80, zeros to 56 bytes modulo 64, the 64-bit big-endian bit length.
        myBlock[myBlockIndex++] = 0x80;
        if (myBlockIndex > 56) {
            memset(myBlock + myBlockIndex, 0, static_cast<size_t>(64 - myBlockIndex));
            ProcessBlock(myBlock);
            myBlockIndex = 0;
        }
        memset(myBlock + myBlockIndex, 0, static_cast<size_t>(56 - myBlockIndex));
        for (int i = 0; i < 4; ++i) {
            myBlock[56 + i] = static_cast<uint8_t>(myLengthHigh >> (24 - 8 * i));
            myBlock[60 + i] = static_cast<uint8_t>(myLengthLow >> (24 - 8 * i));
        }
        ProcessBlock(myBlock);
        memset(myBlock, 0, sizeof myBlock);
        myLengthLow = myLengthHigh = 0;
        myBlockIndex = 0;
        myComputed = true;
    }
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<uint8_t>(myState[i] >> (24 - 8 * k));
    }
    return true;
}

bool HmacSha1(const uint8_t* key, uint64_t keyLength, const uint8_t* message, uint64_t messageLength,
              uint8_t* digest)
{
    if (!key || !digest)
        return false;
    constexpr size_t kBlockSize = 64;
    uint8_t keyBlock[kBlockSize] = {};
    if (keyLength > kBlockSize) {
        SHA1 hashedKey;
        if (!hashedKey.AddMessageChunk(key, keyLength) || !hashedKey.GetDigest(keyBlock))
            return false;
    } else {
        memcpy(keyBlock, key, static_cast<size_t>(keyLength));
    }
    uint8_t innerPad[kBlockSize], outerPad[kBlockSize];
    for (size_t i = 0; i < kBlockSize; ++i) {
        innerPad[i] = keyBlock[i] ^ 0x36;
        outerPad[i] = keyBlock[i] ^ 0x5C;
    }
    uint8_t inner[SHA1::kDigestSize];
    SHA1 context;
    if (!context.AddMessageChunk(innerPad, kBlockSize) || !context.AddMessageChunk(message, messageLength) ||
        !context.GetDigest(inner))
        return false;
    context.Reset();
    return context.AddMessageChunk(outerPad, kBlockSize) && context.AddMessageChunk(inner, sizeof inner) &&
           context.GetDigest(digest);
}

} // namespace qv::common
