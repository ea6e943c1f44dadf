// Writes the start-up content file the game program loads beside itself: the
// objects its bootstrap reads by id, with their bodies in the binary fast-load form.
//   startupcontent <output file>
// Layout (little-endian): "KVSC", version 1, record count, then per record
// {object id, class id, body size, body}.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutWord(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutFloat(Bytes& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutWord(out, bits);
}

uint32_t ClassId(const char* name) {
    return uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
}

struct Record {
    uint32_t id;
    const char* className;
    Bytes body;
};

// Text languages {English}, no sound list (built from the text list), default English.
Bytes GameConfigBody() {
    Bytes b;
    PutWord(b, 1);
    PutWord(b, 1);
    PutWord(b, 0);
    PutWord(b, 1);
    return b;
}

// No default world (handle: not local, id 0); no held objects, worlds or missions.
Bytes GameBootstrapBody() {
    Bytes b;
    b.push_back(0);
    PutWord(b, 0);
    PutWord(b, 0);
    PutWord(b, 0);
    PutWord(b, 0);
    return b;
}

// The 30 saved switches (the HUD on, the rest off), then the five floats.
Bytes EngineOptionsBody() {
    Bytes b(30, 0);
    b[0] = 1;
    for (float f : {0.02f, 1.0f, 0.6f, 0.7f, 1.1f})
        PutFloat(b, f);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    const Record records[] = {
        {3021, "GameConfig", GameConfigBody()},
        {2048, "GameBootstrap", GameBootstrapBody()},
        {2222, "EngineOptions", EngineOptionsBody()},
    };
    Bytes out;
    PutWord(out, 0x4353564Bu); // "KVSC"
    PutWord(out, 1);
    PutWord(out, uint32_t(sizeof records / sizeof records[0]));
    for (const Record& r : records) {
        PutWord(out, r.id);
        PutWord(out, ClassId(r.className));
        PutWord(out, uint32_t(r.body.size()));
        out.insert(out.end(), r.body.begin(), r.body.end());
    }
    // Written aside and renamed, so a program never sees half a file.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "startupcontent: cannot write %s\n", temporary.c_str());
        return 1;
    }
    if (std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "startupcontent: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
