#include "vesk/vesklibrary.h"

#include "vesk/api/globalobject.h"
#include "vesk/api/playerobject.h"
#include "vesk/system/dynamicarray.h"
#include "vesk/system/criticallock.h"
#include "vesk/system/diagnostics.h"
#include "vesk/system/format.h"
#include "vesk/system/vesksystem.h"
#include "vesk/veskhostservices.h"

#include <atomic>

namespace Vesk {

namespace {

struct LibraryState {
    std::atomic<int32_t> startCount{0};
    GlobalObject* global = nullptr;
    std::atomic<VeskHostServices*> services{nullptr};
    int32_t bytesInUse = 0;
    std::atomic<uint8_t> globalOption{0};
    int32_t reserved = 0;
    std::atomic<int32_t> livePlayers{0};
    DynamicArray<PlayerObject*> players; // under the library lock
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

VeskResult* Write(VeskResult* result, VeskResult value) {
    *result = value;
    return result;
}

bool Started() { return State().startCount.load() != 0; }

} // namespace

// Kept by the player handles, so that a library stopped under live players can name them.
void NotePlayerCreated(PlayerObject* player) {
    CriticalLockScope scope(LibraryLock());
    State().livePlayers.fetch_add(1);
    State().players.Append(player);
}

void NotePlayerDestroyed(PlayerObject* player) {
    CriticalLockScope scope(LibraryLock());
    LibraryState& s = State();
    s.livePlayers.fetch_sub(1);
    for (uint32_t i = 0; i < s.players.Count(); ++i)
        if (s.players[i] == player) {
            s.players.RemoveAt(i);
            break;
        }
    if (s.players.Count() == 0 && s.startCount.load() == 0)
        s.players.Destroy();
}

VeskResult* VeskLibrary::Init(VeskResult* result) {
    CriticalLockScope scope(LibraryLock());
    LibraryState& s = State();
    if (s.startCount.load() == 0) {
        if (VeskSystem::GetAllocFunction() == nullptr || VeskSystem::GetFreeFunction() == nullptr)
            return Write(result, kVeskFailed);
        VeskSystem::Start();
        s.global = GlobalObject::Create();
    }
    s.startCount.fetch_add(1);
    return Write(result, kVeskOk);
}

void VeskLibrary::Shutdown() {
    CriticalLockScope scope(LibraryLock());
    LibraryState& s = State();
    if (s.startCount.load() == 0) {
        VeskSystem::Assert("startCount > 0", "VeskLibrary::Shutdown without Init", __FILE__, __LINE__);
        return;
    }
    if (s.startCount.fetch_sub(1) == 1) {
        // Their loads will find no registries and fail; the host must destroy them first.
        for (uint32_t i = 0; i < s.players.Count(); ++i) {
            char text[96];
            FormatText(text, sizeof text, "VeskLibrary: last shutdown while player %d is alive\n",
                       s.players[i]->serialNumber);
            VeskSystem::DebugOutput(text);
        }
        if (s.players.Count() == 0)
            s.players.Destroy();
        GlobalObject::Destroy(s.global);
        s.global = nullptr;
        VeskSystem::Stop();
    }
}

bool VeskLibrary::IsInitialized() { return Started(); }
const char* VeskLibrary::GetVersionString() { return "1.8.2.1537"; }
int32_t VeskLibrary::GetInterfaceRevision() { return 2; }
bool VeskLibrary::HasFeature0() { return false; }
bool VeskLibrary::HasFeature1() { return false; }
bool VeskLibrary::HasFeature2() { return false; }
bool VeskLibrary::HasFeature3() { return false; }

VeskResult* VeskLibrary::SetOptional0(VeskResult* result, intptr_t) {
    CriticalLockScope scope(LibraryLock());
    return Write(result, kVeskNotSupported);
}
VeskResult* VeskLibrary::SetOptional1(VeskResult* result, intptr_t) {
    CriticalLockScope scope(LibraryLock());
    return Write(result, kVeskNotSupported);
}
VeskResult* VeskLibrary::SetOptional2(VeskResult* result, intptr_t) {
    CriticalLockScope scope(LibraryLock());
    return Write(result, kVeskNotSupported);
}
VeskResult* VeskLibrary::SetOptional3(VeskResult* result, intptr_t, intptr_t) {
    CriticalLockScope scope(LibraryLock());
    return Write(result, kVeskNotSupported);
}
VeskResult* VeskLibrary::SetOptional4(VeskResult* result, intptr_t, intptr_t) {
    CriticalLockScope scope(LibraryLock());
    return Write(result, kVeskNotSupported);
}

VeskResult* VeskLibrary::SetAllocator(VeskResult* result, AllocFunction alloc, FreeFunction free) {
    CriticalLockScope scope(LibraryLock());
    if (Started() || (alloc == nullptr) != (free == nullptr))
        return Write(result, kVeskFailed);
    VeskSystem::InstallAllocator(alloc, free);
    return Write(result, kVeskOk);
}

AllocFunction VeskLibrary::GetAllocFunction() {
    CriticalLockScope scope(LibraryLock());
    return VeskSystem::GetAllocFunction();
}
AllocFunction VeskLibrary::GetAllocFunctionUnlocked() { return VeskSystem::GetAllocFunction(); }
FreeFunction VeskLibrary::GetFreeFunction() {
    CriticalLockScope scope(LibraryLock());
    return VeskSystem::GetFreeFunction();
}
FreeFunction VeskLibrary::GetFreeFunctionUnlocked() { return VeskSystem::GetFreeFunction(); }
bool VeskLibrary::HasAllocator() {
    return VeskSystem::GetAllocFunction() != nullptr && VeskSystem::GetFreeFunction() != nullptr;
}

VeskResult* VeskLibrary::SetPageAllocator(VeskResult* result, uint32_t pageSize, PageAllocFunction alloc,
                                          PageFreeFunction free) {
    CriticalLockScope scope(LibraryLock());
    if (Started() || (alloc == nullptr) != (free == nullptr) || pageSize < 4096 || (pageSize & (pageSize - 1)) != 0)
        return Write(result, kVeskFailed);
    VeskSystem::InstallPageAllocator(pageSize, alloc, free);
    return Write(result, kVeskOk);
}

uint32_t VeskLibrary::GetPageSize() {
    CriticalLockScope scope(LibraryLock());
    return VeskSystem::GetPageSize();
}
uint32_t VeskLibrary::GetPageSizeUnlocked() { return VeskSystem::GetPageSize(); }
PageAllocFunction VeskLibrary::GetPageAllocFunction() {
    CriticalLockScope scope(LibraryLock());
    return VeskSystem::GetPageAllocFunction();
}
PageAllocFunction VeskLibrary::GetPageAllocFunctionUnlocked() { return VeskSystem::GetPageAllocFunction(); }
PageFreeFunction VeskLibrary::GetPageFreeFunction() {
    CriticalLockScope scope(LibraryLock());
    return VeskSystem::GetPageFreeFunction();
}
PageFreeFunction VeskLibrary::GetPageFreeFunctionUnlocked() { return VeskSystem::GetPageFreeFunction(); }

VeskResult* VeskLibrary::SetHostServices(VeskResult* result, VeskHostServices* services) {
    CriticalLockScope scope(LibraryLock());
    if (Started())
        return Write(result, kVeskFailed);
    State().services.store(services ? services : DefaultHostServices());
    return Write(result, kVeskOk);
}

VeskHostServices* VeskLibrary::GetHostServices() {
    VeskHostServices* s = State().services.load();
    return s ? s : DefaultHostServices();
}
VeskHostServices* VeskLibrary::GetHostServices2() { return GetHostServices(); }

int32_t VeskLibrary::GetReservedValue() {
    CriticalLockScope scope(LibraryLock());
    return State().reserved;
}
int32_t VeskLibrary::GetReservedValueUnlocked() { return State().reserved; }
int32_t VeskLibrary::GetBytesInUse() { return __atomic_load_n(&State().bytesInUse, __ATOMIC_SEQ_CST); }
int32_t VeskLibrary::GetBytesInUse2() { return GetBytesInUse(); }
void VeskLibrary::AddBytesInUse(int32_t bytes) { __atomic_add_fetch(&State().bytesInUse, bytes, __ATOMIC_SEQ_CST); }
void VeskLibrary::SetGlobalOption(uint8_t value) { State().globalOption.store(value); }
uint8_t VeskLibrary::GetGlobalOption() { return State().globalOption.load(); }

const char* VeskLibrary::GetProfileCategoryName(int32_t category) {
    static const char* const kNames[] = {
        "overall",        "actionscript", "gc",          "rendering",           "tessellation",
        "actionscript bridge", "rendering vesk text", "set variable", "mask rendering", "send event",
        "timeline",       "draw frame",   "vesk tween",  "locking",
    };
    if (category < 0 || category >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0]))
        return "";
    return kNames[category];
}

int32_t VeskLibrary::LivePlayerCount() { return State().livePlayers.load(); }

uint32_t WidenText(char16_t* out, const char* text, uint32_t limit) {
    uint32_t n = 0;
    if (text != nullptr)
        while (n < limit && text[n] != 0) {
            out[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
            ++n;
        }
    out[n] = 0;
    return n;
}

} // namespace Vesk
