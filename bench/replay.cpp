// Replays recorded allocation traces of real programs through the engine's memory
// entry points and through glibc, mimalloc and jemalloc in the same run. Each
// block is stamped at both ends when allocated and checked when freed or resized.
// One thread replays the trace; with more threads each replays its own copy.
//
// Traces come from tools/alloctrace: KV_REPLAY_TRACES names trace files
// (colon-separated); without it the program records a g++ compile and a
// cmake --help-full run into a temporary folder first.
#include "tools/alloctrace/alloctrace.h"

#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memalloc.h"

#include <benchmark/benchmark.h>
#include <jemalloc/jemalloc.h>
#include <mimalloc.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One step of a trace with block identities turned into dense slot numbers.
struct Step {
    uint8_t op;
    uint32_t slot;
    uint32_t alignment;
    uint64_t size;
};

struct Trace {
    std::string name;
    std::vector<Step> steps;
    uint32_t slots = 0;
};

bool Load(const std::string& path, Trace* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::unordered_map<uint64_t, uint32_t> live;
    AllocTrace::Record r;
    auto take = [&](uint64_t address) -> int64_t {
        auto it = live.find(address);
        if (it == live.end())
            return -1;
        const uint32_t slot = it->second;
        live.erase(it);
        return slot;
    };
    while (std::fread(&r, sizeof r, 1, f) == 1) {
        switch (r.op) {
        case AllocTrace::kMalloc:
        case AllocTrace::kCalloc:
        case AllocTrace::kAligned: {
            if (!r.address)
                break;
            // An alignment that is no power of two is replayed as a plain allocation.
            const bool aligned =
                r.op == AllocTrace::kAligned && r.alignment != 0 && (r.alignment & (r.alignment - 1)) == 0;
            live[r.address] = out->slots;
            out->steps.push_back({aligned ? uint8_t(AllocTrace::kAligned) : uint8_t(AllocTrace::kMalloc), out->slots++,
                                  r.alignment, r.size});
            break;
        }
        case AllocTrace::kFree: {
            const int64_t slot = take(r.address);
            if (slot >= 0)
                out->steps.push_back({AllocTrace::kFree, uint32_t(slot), 0, 0});
            break;
        }
        case AllocTrace::kRealloc: {
            const int64_t slot = r.previous ? take(r.previous) : -1;
            if (r.address == 0) {
                if (slot >= 0)
                    out->steps.push_back({AllocTrace::kFree, uint32_t(slot), 0, 0});
                break;
            }
            if (slot < 0) {
                live[r.address] = out->slots;
                out->steps.push_back({AllocTrace::kMalloc, out->slots++, 0, r.size});
            } else {
                live[r.address] = uint32_t(slot);
                out->steps.push_back({AllocTrace::kRealloc, uint32_t(slot), 0, r.size});
            }
            break;
        }
        default:
            break;
        }
    }
    std::fclose(f);
    const size_t slash = path.find_last_of('/');
    out->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return !out->steps.empty();
}

// glibc's own functions, looked up in the C library itself: the peer libraries
// linked here replace malloc (and its __libc_ aliases) for the whole process.
struct GlibcTable {
    void* (*malloc)(size_t);
    void (*free)(void*);
    void* (*realloc)(void*, size_t);
    void* (*memalign)(size_t, size_t);
};
GlibcTable g_glibc;

bool FindGlibc() {
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!libc)
        return false;
    g_glibc.malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(libc, "malloc"));
    g_glibc.free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
    g_glibc.realloc = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(libc, "realloc"));
    g_glibc.memalign = reinterpret_cast<void* (*)(size_t, size_t)>(dlsym(libc, "memalign"));
    return g_glibc.malloc && g_glibc.free && g_glibc.realloc && g_glibc.memalign;
}

struct Glibc {
    static void* Alloc(size_t n) { return g_glibc.malloc(n); }
    static void* Aligned(size_t n, size_t a) { return g_glibc.memalign(a, n); }
    static void* Realloc(void* p, size_t n) { return g_glibc.realloc(p, n); }
    static void Free(void* p) { g_glibc.free(p); }
};
struct Mimalloc {
    static void* Alloc(size_t n) { return mi_malloc(n); }
    static void* Aligned(size_t n, size_t a) { return mi_malloc_aligned(n, a); }
    static void* Realloc(void* p, size_t n) { return mi_realloc(p, n); }
    static void Free(void* p) { mi_free(p); }
};
struct Jemalloc {
    static void* Alloc(size_t n) { return mallocx(n ? n : 1, 0); }
    static void* Aligned(size_t n, size_t a) { return mallocx(n ? n : 1, MALLOCX_ALIGN(a)); }
    static void* Realloc(void* p, size_t n) { return rallocx(p, n ? n : 1, 0); }
    static void Free(void* p) { dallocx(p, 0); }
};
struct Engine {
    static void* Alloc(size_t n) { return System::Memory::AllocateBlock(n ? n : 1); }
    static void* Aligned(size_t n, size_t a) { return System::Memory::AllocateBlockAligned(n ? n : 1, a); }
    static void* Realloc(void* p, size_t n) { return System::Memory::ReallocateDefault(p, n ? n : 1); }
    static void Free(void* p) { System::Memory::FreeBlock(p); }
};

// Stamps: the first and last 8 bytes (or the whole block when smaller) carry the slot.
constexpr size_t kStamp = 8;
void Stamp(void* p, size_t n, uint32_t slot) {
    const uint8_t v = static_cast<uint8_t>(slot * 131 + 7);
    auto* b = static_cast<uint8_t*>(p);
    const size_t head = n < kStamp ? n : kStamp;
    std::memset(b, v, head);
    if (n > kStamp)
        std::memset(b + n - (n - kStamp < kStamp ? n - kStamp : kStamp), v, n - kStamp < kStamp ? n - kStamp : kStamp);
}
bool Check(const void* p, size_t n, uint32_t slot) {
    const uint8_t v = static_cast<uint8_t>(slot * 131 + 7);
    const auto* b = static_cast<const uint8_t*>(p);
    const size_t head = n < kStamp ? n : kStamp;
    for (size_t i = 0; i < head; ++i)
        if (b[i] != v)
            return false;
    const size_t tail = n > kStamp ? (n - kStamp < kStamp ? n - kStamp : kStamp) : 0;
    for (size_t i = 0; i < tail; ++i)
        if (b[n - 1 - i] != v)
            return false;
    return true;
}

struct Block {
    void* p;
    uint64_t size;
};

template <typename A>
bool Replay(const Trace& t, std::vector<Block>& blocks) {
    bool ok = true;
    for (const Step& s : t.steps) {
        Block& b = blocks[s.slot];
        switch (s.op) {
        case AllocTrace::kMalloc:
            b.p = A::Alloc(s.size);
            b.size = s.size;
            ok &= b.p != nullptr;
            if (b.p)
                Stamp(b.p, b.size, s.slot);
            break;
        case AllocTrace::kAligned:
            b.p = A::Aligned(s.size, s.alignment);
            b.size = s.size;
            ok &= b.p != nullptr && (reinterpret_cast<uintptr_t>(b.p) & (s.alignment - 1)) == 0;
            if (b.p)
                Stamp(b.p, b.size, s.slot);
            break;
        case AllocTrace::kRealloc: {
            if (!b.p)
                break;
            const size_t keep = s.size < b.size ? s.size : b.size;
            ok &= Check(b.p, keep < kStamp ? keep : kStamp, s.slot);
            void* q = A::Realloc(b.p, s.size);
            ok &= q != nullptr;
            if (q) {
                ok &= Check(q, keep < kStamp ? keep : kStamp, s.slot);
                b.p = q;
                b.size = s.size;
                Stamp(q, b.size, s.slot);
            }
            break;
        }
        case AllocTrace::kFree:
            if (b.p) {
                ok &= Check(b.p, b.size, s.slot);
                A::Free(b.p);
                b.p = nullptr;
            }
            break;
        }
    }
    // Blocks the program never freed.
    for (Block& b : blocks) {
        if (b.p)
            A::Free(b.p);
        b.p = nullptr;
    }
    return ok;
}

std::vector<Trace>* g_traces;

template <typename A>
void BM_Replay(benchmark::State& state, const Trace* t) {
    std::vector<Block> blocks(t->slots, Block{nullptr, 0});
    for (auto _ : state) {
        if (!Replay<A>(*t, blocks)) {
            state.SkipWithError("a block came back wrong or an allocation failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(t->steps.size()));
}

// The folder of traces recorded for this run, removed once they are loaded.
std::string g_recorded;

std::vector<std::string> TracePaths() {
    std::vector<std::string> paths;
    if (const char* list = std::getenv("KV_REPLAY_TRACES")) {
        std::string s = list;
        for (size_t start = 0; start <= s.size();) {
            const size_t colon = s.find(':', start);
            const std::string one = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!one.empty())
                paths.push_back(one);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        return paths;
    }
    char dir[] = "/tmp/kv_replay_XXXXXX";
    if (!mkdtemp(dir))
        return paths;
    const std::string command = std::string(KV_SOURCE_ROOT "/tools/alloctrace/record ") + KV_ALLOCTRACE_LIBRARY + " " + dir;
    if (std::system((command + " >&2").c_str()) != 0)
        return paths;
    g_recorded = dir;
    paths.push_back(std::string(dir) + "/gxx.trace");
    paths.push_back(std::string(dir) + "/cmake.trace");
    return paths;
}

} // namespace

int main(int argc, char** argv) {
    if (!System::Memory::BootstrapStart())
        return 1;
    if (!FindGlibc()) {
        std::fprintf(stderr, "replay: glibc's malloc not found\n");
        return 1;
    }
    g_traces = new std::vector<Trace>();
    for (const std::string& path : TracePaths()) {
        Trace t;
        if (Load(path, &t))
            g_traces->push_back(std::move(t));
        else
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        if (!g_recorded.empty())
            std::remove(path.c_str());
    }
    if (!g_recorded.empty())
        std::remove(g_recorded.c_str());
    for (const Trace& t : *g_traces) {
        std::fprintf(stderr, "replay: %s: %zu steps, %u blocks\n", t.name.c_str(), t.steps.size(), t.slots);
        for (int threads : {1, 4}) {
            auto reg = [&](const char* who, void (*fn)(benchmark::State&, const Trace*)) {
                benchmark::RegisterBenchmark((t.name + "/" + who).c_str(), fn, &t)
                    ->Threads(threads)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.3);
            };
            reg("engine", BM_Replay<Engine>);
            reg("glibc", BM_Replay<Glibc>);
            reg("mimalloc", BM_Replay<Mimalloc>);
            reg("jemalloc", BM_Replay<Jemalloc>);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_traces;
    System::Memory::BootstrapStop();
    return 0;
}
