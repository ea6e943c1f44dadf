// Fetches one URL into a file with the launcher's download helper and prints the result,
// the byte count and the MD5 of the body: qvnet_probe <url> <file> [-nohttpproxy|-httpproxy host:port]
#include <cstdint>
#include <cstdio>

#include "qv/common/httpclient.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvnet_probe <url> <file> [-nohttpproxy | -httpproxy host:port]\n");
        return 2;
    }
    char md5Text[33] = {};
    uint64_t bytes = 0;
    bool ok = qv::common::ToFileDownloader(argv[1], argv[2], md5Text, nullptr, 0, &bytes, nullptr);
    std::printf("result %s\nbytes %llu\nmd5 %s\n", ok ? "ok" : "failed", static_cast<unsigned long long>(bytes),
                md5Text);
    return ok ? 0 : 1;
}
