#include "app/umachash.h"

#include "kestle/file/umachash.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/memory/profiler.h"
#include "system/math/umacdigest.h"

#include <cstring>

namespace {

Kestle::UMacHash* g_hashContext = nullptr;
UMacDigest* g_hashDigest = nullptr;

} // namespace

void UMacHash::Init() {
    System::Profiler::Scope scope("UMacHash");
    if (g_hashDigest)
        return;
    Kestle::UMacHash::Detect();
    uint8_t key[Kestle::UMacHash::KeySize];
    static_assert(sizeof kKeyText == Kestle::UMacHash::KeySize);
    std::memcpy(key, kKeyText, sizeof key);
    g_hashContext = Kestle::UMacHash::Create(key);
    if (!g_hashContext)
        return;
    g_hashDigest = System::Memory::NewObject<UMacDigest>(nullptr, g_hashContext);
    if (!g_hashDigest) {
        Kestle::UMacHash::Destroy(g_hashContext);
        g_hashContext = nullptr;
        return;
    }
    SetMessageDigest(g_hashDigest);
}

void UMacHash::Shutdown() {
    if (GetMessageDigest() == g_hashDigest)
        SetMessageDigest(nullptr);
    System::Memory::DeleteObject(g_hashDigest);
    g_hashDigest = nullptr;
    Kestle::UMacHash::Destroy(g_hashContext);
    g_hashContext = nullptr;
}

bool UMacHash::IsReady() { return g_hashDigest != nullptr; }

void UMacHash::Begin() {
    if (g_hashDigest)
        g_hashDigest->Begin();
}

void UMacHash::Update(const void* data, uint32_t length, bool padLast) {
    if (g_hashDigest)
        g_hashDigest->Feed(data, length, padLast);
}

uint64_t UMacHash::End() { return g_hashDigest ? g_hashDigest->End() : 0; }

uint64_t UMacHash::Hash(const void* data, uint32_t length) {
    if (!g_hashDigest)
        return 0;
    g_hashDigest->Begin();
    g_hashDigest->Feed(data, length, false);
    return g_hashDigest->End();
}
