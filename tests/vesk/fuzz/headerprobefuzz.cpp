// Fuzz entry of the header probes: every probe the loader runs on outside bytes,
// then a whole load through a player.
#include "vesk/fuzz/veskfuzz.h"

#include "vesk/api/coreapi.h"
#include "vesk/api/movieinstance.h"
#include "vesk/veskplayer.h"
#include "vesk/vesklibrary.h"

#include <cstdlib>
#include <vector>

namespace {

void* ProbeFuzzAlloc(size_t size, uint32_t alignment, void*, const Vesk::AllocTag*) {
    return std::aligned_alloc(alignment < 16 ? 16 : alignment, ((size ? size : 1) + 15) & ~size_t(15));
}
void ProbeFuzzFree(void* block) { std::free(block); }

} // namespace

int VeskFuzzHeaderProbe(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // Under the tests the library is started already; alone, it starts once here.
    if (!Vesk::VeskLibrary::IsInitialized()) {
        Vesk::VeskResult r;
        Vesk::VeskLibrary::SetAllocator(&r, ProbeFuzzAlloc, ProbeFuzzFree);
        Vesk::VeskLibrary::Init(&r);
    }
    // An exact-size copy, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    const auto n = static_cast<uint32_t>(bytes.size());
    Vesk::MovieHeaderInfo info;
    Vesk::CoreApi::CheckSignature(p, n, &info);
    if (n > 8)
        Vesk::CoreApi::ParseHeaderInfo(p + 8, n - 8, &info);
    Vesk::CoreApi::ParseHeaderInfo(p, n, &info);
    uint16_t width = 0;
    uint16_t height = 0;
    Vesk::MovieInstance::ProbeMovieSize(p, n, &width, &height);
    Vesk::CoreApi::CheckHeader(p, n, &info, nullptr);
    Vesk::VeskPlayer player;
    Vesk::VeskResult r;
    player.SetViewportSize(&r, 640, 480);
    player.LoadMovie(&r, p, n, 0);
    if (r >= 0) {
        player.Advance(&r, 16667, 0, 0, 5);
        player.Display(&r);
    }
    return 0;
}
