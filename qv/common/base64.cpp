#include "qv/common/base64.h"

#include <cstdint>

namespace qv::common {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

int Base64Encode(const void* input, int count, char* output, int capacity)
{
    if (count < 0 || !output || (count > 0 && !input))
        return 0;
    if (count > (0x7FFFFFFF / 4) * 3 - 3 || Base64EncodedLength(count) > capacity)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(input);
    int out = 0;
    int i = 0;
    for (; i + 2 < count; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        output[out++] = kAlphabet[(v >> 18) & 63];
        output[out++] = kAlphabet[(v >> 12) & 63];
        output[out++] = kAlphabet[(v >> 6) & 63];
        output[out++] = kAlphabet[v & 63];
    }
    int left = count - i;
    if (left > 0) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (left == 2)
            v |= uint32_t(in[i + 1]) << 8;
        output[out++] = kAlphabet[(v >> 18) & 63];
        output[out++] = kAlphabet[(v >> 12) & 63];
        output[out++] = left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        output[out++] = '=';
    }
    return out;
}

int Base64Decode(int count, const char* input, void* output, int capacity)
{
    if (count <= 0 || !input || !output)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(output);
    int written = 0;
    uint32_t bits = 0;
    int pending = 0;  // characters of the current group
    int i = 0;
    for (; i < count && input[i] != '='; ++i) {
        int v = DecodeChar(input[i]);
        if (v < 0)
            return 0;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++pending == 4) {
            if (written + 3 > capacity)
                return 0;
            out[written++] = static_cast<uint8_t>(bits >> 16);
            out[written++] = static_cast<uint8_t>(bits >> 8);
            out[written++] = static_cast<uint8_t>(bits);
            bits = 0;
            pending = 0;
        }
    }
    for (; i < count; ++i) {
        if (input[i] != '=')
            return 0;
    }
    if (pending == 1)
        return 0;
    if (pending >= 2) {
        int bytes = pending - 1;
        if (written + bytes > capacity)
            return 0;
        bits <<= 6 * (4 - pending);
        out[written++] = static_cast<uint8_t>(bits >> 16);
        if (bytes == 2)
            out[written++] = static_cast<uint8_t>(bits >> 8);
    }
    return written;
}

} // namespace qv::common
