#pragma once
// SHA-1 message digest (FIPS 180-1) and HMAC-SHA1 (RFC 2104), for signed file lists and
// key checks. The code tests itself once per process, on the first Reset, against the
// published vectors; when the test fails every context reports error 5 and refuses to
// work for the rest of the process. Errors are return values plus myLastError; a
// context in error stays so until Reset.

#include <cstddef>
#include <cstdint>

namespace qv::common {

class SHA1 {
public:
    static constexpr size_t kDigestSize = 20;

    enum Error : int {
        kSuccess = 0,
        kErrorNullPointer = 1,      // ERROR_NULL_POINTER_PARAMETER
        kErrorInputTooLong = 2,     // more than 2^64 - 1 bits
        kErrorStateError = 3,       // input after the digest was taken
        kErrorSelfTestFailed = 5,
    };

    SHA1() { Reset(); }
    // Runs the self test first (once per process); a failed test sets error 5 and
    // leaves everything else untouched.
    void Reset();
    bool AddMessageChunk(const uint8_t* bytes, uint64_t count);
    // Pads and finishes on the first call; later calls give the same digest.
    bool GetDigest(uint8_t* digest);
    int GetLastError() const { return myLastError; }

    // The self test's outcome, and its failure text ("" when it passed or has not run).
    static bool SelfTestPassed();
    static const char* GetSelfTestText();
    // Test seam: forgets the outcome so the next Reset tests again; forceFailure makes
    // that test fail as a corrupted digest would.
    static void ResetSelfTestForTesting(bool forceFailure);

private:
    void ProcessBlock(const uint8_t* block);

    int myLastError;
    uint32_t myState[5];
    uint32_t myLengthLow;
    uint32_t myLengthHigh;
    int16_t myBlockIndex;
    uint8_t myBlock[64];
    bool myComputed;
};

// HMAC with SHA-1. False for a null key or output, or when a step fails. A key longer
// than the 64-byte block is replaced by its SHA-1 first.
bool HmacSha1(const uint8_t* key, uint64_t keyLength, const uint8_t* message, uint64_t messageLength,
              uint8_t* digest);

} // namespace qv::common
