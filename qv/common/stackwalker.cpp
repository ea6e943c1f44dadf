#include "qv/common/stackwalker.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/dbghelp/stackwalk.h"
#include "platform/dbghelp/symbols.h"
#include "platform/process/process.h"
#include "platform/thread/thread.h"

namespace qv::common {

namespace {

// Where EmitText writes: set by a walk, cleared by captures and descriptions, so
// errors reported during those go nowhere.
std::atomic<StackWalker::WalkText*> theCurrentOutput{nullptr};
thread_local uint32_t theLastError = 0;

// No symbol server is reachable from here; the entry only keeps the path's shape.
constexpr const char* kSymbolServer = "https://symbols.invalid/download/symbols";
// How long a walk waits for another thread to stop.
constexpr uint32_t kHoldTimeoutMs = 1000;
constexpr int kUnreadableCacheSize = 4;

char* TryCopyText(const char* text)
{
    size_t n = strlen(text);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy)
        memcpy(copy, text, n + 1);
    return copy;
}

// The most recently found unreadable addresses, most recent first.
struct UnreadableCache {
    std::mutex lock;
    uint64_t addresses[kUnreadableCacheSize] = {};
    int count = 0;
};

UnreadableCache* GetUnreadableCache()
{
    static UnreadableCache* theCache = new UnreadableCache;
    return theCache;
}

bool IsReadable(uint64_t address)
{
    UnreadableCache* cache = GetUnreadableCache();
    std::lock_guard<std::mutex> guard(cache->lock);
    for (int i = 0; i < cache->count; ++i) {
        if (cache->addresses[i] == address) {
            memmove(cache->addresses + 1, cache->addresses, sizeof(uint64_t) * static_cast<size_t>(i));
            cache->addresses[0] = address;
            return false;
        }
    }
    // The saved frame pointer and the return address after it.
    if (Platform::ProbeReadableMemory(address, 2 * sizeof(uint64_t)))
        return true;
    int keep = cache->count < kUnreadableCacheSize ? cache->count : kUnreadableCacheSize - 1;
    memmove(cache->addresses + 1, cache->addresses, sizeof(uint64_t) * static_cast<size_t>(keep));
    cache->addresses[0] = address;
    cache->count = keep + 1;
    return false;
}

struct ModuleLoadState {
    StackWalker* walker;
    int visited;
};

} // namespace

StackWalker::StackWalker()
    : mySymbolEngine(new (std::nothrow) SymbolEngine), myProcessId(Platform::GetCurrentPid())
{
}

StackWalker::~StackWalker()
{
    delete[] myUserSymbolPath;
    if (mySymbolEngine) {
        Platform::CloseSymbolSession(mySymbolEngine->mySession);
        delete[] mySymbolEngine->mySearchPath;
        delete mySymbolEngine;
    }
}

uint32_t StackWalker::GetLastError()
{
    return theLastError;
}

void StackWalker::SetUserSymbolPath(const char* path)
{
    delete[] myUserSymbolPath;
    myUserSymbolPath = path ? TryCopyText(path) : nullptr;
}

void StackWalker::BuildSearchPath(SearchPathText& out, const char* userPath)
{
    out.Clear();
    if (userPath) {
        out.AppendCut(userPath);
        out.AppendCut(";");
    }
    out.AppendCut(".;");
    char folder[1024];
    if (Platform::GetCurrentDirectoryPath(folder, sizeof folder)) {
        out.AppendCut(folder);
        out.AppendCut(";");
    }
    char exe[1024];
    if (Platform::GetExecutablePath(exe, sizeof exe) > 0) {
        for (int i = static_cast<int>(strlen(exe)) - 1; i >= 0; --i) {
            if (exe[i] == '\\' || exe[i] == '/' || exe[i] == ':') {
                exe[i] = 0;
                break;
            }
        }
        if (exe[0]) {
            out.AppendCut(exe);
            out.AppendCut(";");
        }
    }
    for (const char* name : {"_NT_SYMBOL_PATH", "_NT_ALTERNATE_SYMBOL_PATH"}) {
        if (const char* value = Platform::GetEnvironmentValue(name)) {
            StaticString<1024> cut;
            cut.AssignCut(value);
            out.AppendCut(cut);
            out.AppendCut(";");
        }
    }
    if (const char* root = Platform::GetEnvironmentValue("SYSTEMROOT")) {
        StaticString<1024> cut;
        cut.AssignCut(root);
        out.AppendCut(cut);
        out.AppendCut(";");
        out.AppendCut(cut);
        out.AppendCut("\\system32;");
    }
    StaticString<1024> cache;
    if (const char* drive = Platform::GetEnvironmentValue("SYSTEMDRIVE")) {
        cache.AssignCut(drive);
        cache.AppendCut("\\websymbols");
    } else {
        cache.AssignCut("c:\\websymbols");
    }
    out.AppendCut("SRV*");
    out.AppendCut(cache);
    out.AppendCut("*");
    out.AppendCut(kSymbolServer);
    out.AppendCut(";");
}

bool StackWalker::InitSymbols()
{
    if (!mySymbolEngine) {
        theLastError = kErrorLibraryUnusable;
        return false;
    }
    if (myModulesLoaded)
        return true;
    if (!mySymbolEngine->mySession) {
        const char* debugPath = nullptr;
        if (myOptions & kOptionBuildSearchPath) {
            SearchPathText* path = new (std::nothrow) SearchPathText;
            if (!path) {
                theLastError = kErrorNotEnoughMemory;
                return false;
            }
            BuildSearchPath(*path, myUserSymbolPath);
            delete[] mySymbolEngine->mySearchPath;
            mySymbolEngine->mySearchPath = TryCopyText(path->GetBuffer());
            delete path;
            // The separate debugging information is searched in the usual places; the
            // assembled path only matters for diagnostics here.
            debugPath = nullptr;
        }
        int error = 0;
        mySymbolEngine->mySession = Platform::OpenSymbolSession(debugPath, &error);
        if (!mySymbolEngine->mySession) {
            ReportError("Error while initializing dbghelp.dll", 0, 0);
            theLastError = kErrorLibraryUnusable;
            return false;
        }
    }
    if (!LoadModules())
        return false;
    myModulesLoaded = true;
    return true;
}

bool StackWalker::LoadModules()
{
    ModuleLoadState state{this, 0};
    Platform::EnumerateModules(
        [](void* user, const char* path, uint64_t base, uint64_t size, bool isMain) {
            ModuleLoadState* s = static_cast<ModuleLoadState*>(user);
            const char* slash = strrchr(path, '/');
            s->walker->LoadModuleSymbols(path, slash ? slash + 1 : path, base, static_cast<uint32_t>(size), isMain);
            ++s->visited;
        },
        &state);
    return state.visited > 0;
}

void StackWalker::LoadModuleSymbols(const char* imagePath, const char* moduleName, uint64_t base, uint32_t size,
                                    bool isMainExecutable)
{
    // Only the program's own image gets symbols; libraries are skipped silently.
    if (!isMainExecutable)
        return;
    ReportModuleLoaded(imagePath, moduleName, base, size, 0);
}

void StackWalker::FillFrameInfo(FrameInfo& info, uint64_t lookupAddress, bool reportErrors)
{
    Platform::SymbolSession* session = mySymbolEngine->mySession;
    Platform::SymbolInfo symbol;
    int error = 0;
    if (Platform::LookupSymbol(session, lookupAddress, &symbol, &error)) {
        snprintf(info.myName, sizeof info.myName, "%s", symbol.name);
        info.myDisplacement = symbol.displacement;
        Platform::DemangleName(symbol.name, info.myUndecoratedName, sizeof info.myUndecoratedName, true);
        Platform::DemangleName(symbol.name, info.myUndecoratedFullName, sizeof info.myUndecoratedFullName, false);
    } else if (reportErrors) {
        ReportError("SymGetSymFromAddr64", static_cast<uint32_t>(error), info.myAddress);
    }
    int line = 0;
    if (Platform::LookupLine(session, lookupAddress, info.myLineFileName, sizeof info.myLineFileName, &line, &error))
        info.myLineNumber = static_cast<uint32_t>(line);
    else if (reportErrors)
        ReportError("SymGetLineFromAddr64", static_cast<uint32_t>(error), info.myAddress);
    if (!Platform::LookupModule(session, info.myAddress, info.myModuleName, sizeof info.myModuleName,
                                &info.myImageBase, info.myLoadedImageName, sizeof info.myLoadedImageName) &&
        reportErrors) {
        ReportError("SymGetModuleInfo64", 3u, info.myAddress);
    }
}

bool StackWalker::WalkCallstack(WalkText& out, uint32_t threadId)
{
    out.Clear();
    theCurrentOutput.store(&out, std::memory_order_release);
    if (!myModulesLoaded)
        InitSymbols();
    if (!mySymbolEngine || !mySymbolEngine->mySession) {
        theLastError = kErrorLibraryUnusable;
        return false;
    }
    Platform::MachineContext context;
    Platform::HeldThread* held = nullptr;
    if (threadId != kCurrentThread && threadId != Platform::GetCurrentThreadId()) {
        held = Platform::HoldThread(threadId, &context, kHoldTimeoutMs);
        if (!held)
            return false;
    } else {
        Platform::CaptureCurrentContext(&context);
    }
    FrameInfo* info = new (std::nothrow) FrameInfo;
    if (!info) {
        Platform::ReleaseHeldThread(held);
        theLastError = kErrorNotEnoughMemory;
        return false;
    }
    Platform::FrameCursor cursor(context, held != nullptr);
    for (int frame = 0;; ++frame) {
        uint64_t pc = cursor.ProgramCounter();
        int step = cursor.Step();
        if (step < 0) {
            ReportError("StackWalk64", 0, pc);
            break;
        }
        uint64_t returnAddress = step > 0 ? cursor.ProgramCounter() : 0;
        memset(info, 0, sizeof *info);
        info->myAddress = pc;
        if (pc == returnAddress && pc != 0) {
            ReportError("StackWalk64-Endless-Callstack!", 0, pc);
            break;
        }
        // Callers' frames hold return addresses: their call is the instruction before.
        if (pc != 0)
            FillFrameInfo(*info, frame > 0 ? pc - 1 : pc, true);
        ReportFrame(frame == 0 ? FrameKind_First : FrameKind_Next, *info);
        if (returnAddress == 0 || strcmp(info->myName, "WinMain") == 0) {
            ReportFrame(FrameKind_Last, *info);
            theLastError = 0;
            break;
        }
        if (frame >= kMaxWalkFrames)
            break;
    }
    delete info;
    Platform::ReleaseHeldThread(held);
    return true;
}

int StackWalker::CaptureReturnAddresses(uint64_t* addresses, int capacity, uint32_t threadId, const void* context,
                                        int framesToSkip)
{
    theCurrentOutput.store(nullptr, std::memory_order_release);
    if (!myModulesLoaded)
        InitSymbols();
    if (!mySymbolEngine || !mySymbolEngine->mySession) {
        theLastError = kErrorLibraryUnusable;
        return 0;
    }
    Platform::MachineContext machine;
    Platform::HeldThread* held = nullptr;
    if (context) {
        Platform::CopySignalContext(context, &machine);
    } else if (threadId != kCurrentThread && threadId != Platform::GetCurrentThreadId()) {
        held = Platform::HoldThread(threadId, &machine, kHoldTimeoutMs);
        if (!held)
            return 0;
    } else {
        Platform::CaptureCurrentContext(&machine);
    }
    Platform::FrameCursor cursor(machine, context != nullptr || held != nullptr);
    int count = 0;
    for (int frame = 0; frame <= capacity && count < capacity; ++frame) {
        uint64_t pc = cursor.ProgramCounter();
        // The context's own frame (the faulting instruction) is never recorded.
        if (frame > 0) {
            if (pc != 0 && framesToSkip > 0)
                --framesToSkip;
            else
                addresses[count++] = pc;
        }
        int step = cursor.Step();
        if (step < 0) {
            ReportError("StackWalk64", 0, pc);
            break;
        }
        if (step == 0) {
            theLastError = 0;
            break;
        }
        if (cursor.ProgramCounter() == pc) {
            ReportError("StackWalk64-Endless-Callstack!", 0, pc);
            break;
        }
    }
    Platform::ReleaseHeldThread(held);
    return count;
}

bool StackWalker::DescribeAddress(uint64_t address, AddressText& line)
{
    line.Clear();
    if (address == 0)
        return false;
    theCurrentOutput.store(nullptr, std::memory_order_release);
    if (!myModulesLoaded)
        InitSymbols();
    if (!mySymbolEngine || !mySymbolEngine->mySession) {
        theLastError = kErrorLibraryUnusable;
        return false;
    }
    Platform::SymbolInfo* symbol = new (std::nothrow) Platform::SymbolInfo;
    if (!symbol) {
        theLastError = kErrorNotEnoughMemory;
        return false;
    }
    int error = 0;
    if (!Platform::LookupSymbol(mySymbolEngine->mySession, address, symbol, &error)) {
        ReportError("SymGetSymFromAddr64", static_cast<uint32_t>(error), address);
        theLastError = static_cast<uint32_t>(error);
        delete symbol;
        return false;
    }
    char full[1024];
    Platform::DemangleName(symbol->name, full, sizeof full, false);
    char file[1024] = "";
    int number = 0;
    if (!Platform::LookupLine(mySymbolEngine->mySession, address, file, sizeof file, &number, &error)) {
        ReportError("SymGetLineFromAddr64", static_cast<uint32_t>(error), address);
        file[0] = 0;
        number = 0;
    }
    line.FormatCut("%s(%d): %s", file, number, full);
    delete symbol;
    return true;
}

int StackWalker::CaptureByFramePointers(uint64_t* addresses, int capacity, const void* context, int framesToSkip)
{
    uint64_t framePointer;
    if (context) {
        Platform::MachineContext machine;
        Platform::CopySignalContext(context, &machine);
        framePointer = Platform::ContextFramePointer(machine);
    } else {
        framePointer = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    }
    int count = 0;
    if (!IsReadable(framePointer))
        return 0;
    while (count < capacity) {
        uint64_t saved[2];  // the caller's frame pointer, then the return address
        if (!Platform::ReadOwnMemory(framePointer, saved, sizeof saved))
            break;
        uint64_t next = saved[0];
        if (static_cast<int64_t>(next) <= static_cast<int64_t>(framePointer) || next % sizeof(uint64_t) != 0 ||
            !IsReadable(next))
            break;
        if (framesToSkip > 0)
            --framesToSkip;
        else
            addresses[count++] = saved[1];
        framePointer = next;
    }
    return count;
}

bool StackWalker::PrintCurrentCallstack()
{
    WalkText* text = new (std::nothrow) WalkText;
    if (!text)
        return false;
    bool ok = WalkCallstack(*text, kCurrentThread);
    if (ok)
        printf("%s\n", text->GetBuffer());
    delete text;
    return ok;
}

void StackWalker::ReportModuleLoaded(const char*, const char*, uint64_t, uint32_t, uint32_t)
{
}

void StackWalker::ReportFrame(FrameKind kind, FrameInfo& info)
{
    if (kind == FrameKind_Last || info.myAddress == 0)
        return;
    if (info.myName[0] == 0)
        snprintf(info.myName, sizeof info.myName, "(function-name not available)");
    if (info.myUndecoratedName[0] != 0)
        snprintf(info.myName, sizeof info.myName, "%s", info.myUndecoratedName);
    if (info.myUndecoratedFullName[0] != 0)
        snprintf(info.myName, sizeof info.myName, "%s", info.myUndecoratedFullName);
    StaticString<1024> line;
    if (info.myLineFileName[0] != 0) {
        line.FormatCut("%s (%u): %s\n", info.myLineFileName, info.myLineNumber, info.myName);
    } else {
        snprintf(info.myLineFileName, sizeof info.myLineFileName, "(filename not available)");
        if (info.myModuleName[0] == 0)
            snprintf(info.myModuleName, sizeof info.myModuleName, "(module-name not available)");
        line.FormatCut("0x%016" PRIx64 " (%s): %s: %s\n", info.myAddress, info.myModuleName,
                 info.myLineFileName, info.myName);
    }
    EmitText(line);
}

void StackWalker::ReportError(const char* function, uint32_t error, uint64_t address)
{
    // The fill pattern of uninitialised stack memory is not worth a line.
    if (static_cast<uint32_t>(address) == 0xCCCCCCCCu)
        return;
    StaticString<1024> line;
    line.FormatCut("ERROR: %s, GetLastError: %d (Address: 0x%" PRIx64 ")\n", function,
             static_cast<int>(error), address);
    EmitText(line);
}

void StackWalker::EmitText(const char* text)
{
    if (WalkText* out = theCurrentOutput.load(std::memory_order_acquire))
        out->AppendCut(text);
}

} // namespace qv::common
