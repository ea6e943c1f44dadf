#pragma once
// Turns machine stacks of this process into readable frames: a full walk reported as
// text through overridable reactions, a capture of raw return addresses from a crash
// context (no symbols are read, so a crash handler can describe them one by one
// afterwards), the description of one address, and a walk of saved frame pointers
// that needs no debugging library. Symbols are read for the main executable only.
// One walk or capture at a time per process.

#include <cstdint>

#include "qv/common/staticstring.h"

namespace Platform {
struct SymbolSession;
}

namespace qv::common {

enum FrameKind { FrameKind_First = 0, FrameKind_Next = 1, FrameKind_Last = 2 };

struct FrameInfo {
    uint64_t myAddress;
    char myName[1024];
    char myUndecoratedName[1024];      // name only
    char myUndecoratedFullName[1024];  // with the parameter list
    uint64_t myDisplacement;
    uint32_t myLineDisplacement;
    uint32_t myLineNumber;
    char myLineFileName[1024];
    char myModuleName[1024];
    uint64_t myImageBase;
    char myLoadedImageName[1024];
};

// The library's state: the symbol session and the search path handed to it.
class SymbolEngine {
public:
    Platform::SymbolSession* mySession = nullptr;
    char* mySearchPath = nullptr;
};

class StackWalker {
public:
    using WalkText = StaticString<8192>;
    using AddressText = StaticString<1024>;
    using SearchPathText = StaticString<4096>;

    static constexpr uint32_t kCurrentThread = 0;
    static constexpr int kMaxWalkFrames = 64;
    // Errors of services that cannot start.
    static constexpr uint32_t kErrorLibraryUnusable = 1114;
    static constexpr uint32_t kErrorNotEnoughMemory = 8;
    // Option bit: build a search path instead of the library's default one.
    static constexpr uint32_t kOptionBuildSearchPath = 0x10;

    StackWalker();
    virtual ~StackWalker();
    StackWalker(const StackWalker&) = delete;
    StackWalker& operator=(const StackWalker&) = delete;

    void SetUserSymbolPath(const char* path);
    bool InitSymbols();
    // threadId: kCurrentThread or the id of another thread of this process.
    bool WalkCallstack(WalkText& out, uint32_t threadId);
    // context: a signal handler's machine context (the faulting frame is not
    // recorded), or null for the thread named by threadId.
    int CaptureReturnAddresses(uint64_t* addresses, int capacity, uint32_t threadId, const void* context,
                               int framesToSkip);
    bool DescribeAddress(uint64_t address, AddressText& line);
    static int CaptureByFramePointers(uint64_t* addresses, int capacity, const void* context, int framesToSkip);
    bool PrintCurrentCallstack();

    // Components: user path, ".", current folder, the executable's folder,
    // _NT_SYMBOL_PATH, _NT_ALTERNATE_SYMBOL_PATH, SYSTEMROOT and its system32, the
    // symbol-server entry; each followed by ";". Values are cut to fit.
    static void BuildSearchPath(SearchPathText& out, const char* userPath);
    // The error of this thread's last failed service.
    static uint32_t GetLastError();

protected:
    virtual void ReportModuleLoaded(const char* imagePath, const char* moduleName, uint64_t base, uint32_t size,
                                    uint32_t result);
    virtual void ReportFrame(FrameKind kind, FrameInfo& info);
    virtual void ReportError(const char* function, uint32_t error, uint64_t address);
    virtual void EmitText(const char* text);

private:
    bool LoadModules();
    void LoadModuleSymbols(const char* imagePath, const char* moduleName, uint64_t base, uint32_t size,
                           bool isMainExecutable);
    void FillFrameInfo(FrameInfo& info, uint64_t lookupAddress, bool reportErrors);

    SymbolEngine* mySymbolEngine;
    uint32_t myProcessId;
    bool myModulesLoaded = false;
    char* myUserSymbolPath = nullptr;
    uint32_t myOptions = 0x3F;
};

} // namespace qv::common
