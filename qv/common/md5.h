#pragma once
// MD5 message digest (RFC 1321), for the checksums of downloaded and installed files.
// A context is a plain value: reset, fed, finished, reused after Reset. Final may be
// called again and returns the same digest.

#include <cstddef>
#include <cstdint>

namespace qv::common {

class MD5 {
public:
    static constexpr size_t kDigestSize = 16;
    static constexpr size_t kHexSize = 33;  // 32 lower-case digits and a terminator
    static constexpr size_t kFilePieceSize = 32768;

    MD5() { Reset(); }
    void Reset();
    void Update(const void* bytes, size_t count);
    void Final(uint8_t (&digest)[kDigestSize]);
    void HexDigest(char (&text)[kHexSize]);
    // Resets and digests the whole file in 32 KiB pieces. False when the file cannot be
    // opened or a read fails (a truncated read is never reported as a good checksum).
    bool HashFile(const char* path);

private:
    void Transform(const uint8_t* block);

    uint32_t myBitCount[2];  // low, high
    uint32_t myState[4];
    uint8_t myBlock[64];
    bool myFinished;
};

} // namespace qv::common
