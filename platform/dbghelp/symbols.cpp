#include "platform/dbghelp/symbols.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <link.h>
#include <string>
#include <unistd.h>

namespace Platform {

struct SymbolSession {
    Dwfl* dwfl = nullptr;
    Dwfl_Callbacks callbacks = {};
    std::string debugInfoPath;
    char* debugInfoPathPointer = nullptr;
    std::string mainExecutable;
};

namespace {

void CopyText(char* out, size_t size, const char* text)
{
    if (size == 0)
        return;
    snprintf(out, size, "%s", text ? text : "");
}

std::string ExecutablePath()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = 0;
    return path;
}

Dwfl_Module* MainModuleAt(SymbolSession* session, uint64_t address, int* error)
{
    Dwfl_Module* module = dwfl_addrmodule(session->dwfl, address);
    if (!module) {
        *error = ESRCH;
        return nullptr;
    }
    const char* mainFile = nullptr;
    dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, nullptr);
    const char* name = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    bool isMain = (mainFile && session->mainExecutable == mainFile) || (name && session->mainExecutable == name);
    if (!isMain) {
        *error = ESRCH;
        return nullptr;
    }
    return module;
}

} // namespace

SymbolSession* OpenSymbolSession(const char* debugInfoPath, int* error)
{
    SymbolSession* session = new SymbolSession;
    session->debugInfoPath = debugInfoPath ? debugInfoPath : "";
    session->debugInfoPathPointer = session->debugInfoPath.data();
    session->callbacks.find_elf = dwfl_linux_proc_find_elf;
    session->callbacks.find_debuginfo = dwfl_standard_find_debuginfo;
    session->callbacks.debuginfo_path = debugInfoPath ? &session->debugInfoPathPointer : nullptr;
    session->mainExecutable = ExecutablePath();
    session->dwfl = dwfl_begin(&session->callbacks);
    if (!session->dwfl) {
        *error = ENOMEM;
        delete session;
        return nullptr;
    }
    if (dwfl_linux_proc_report(session->dwfl, getpid()) != 0 || dwfl_report_end(session->dwfl, nullptr, nullptr) != 0) {
        *error = EIO;
        CloseSymbolSession(session);
        return nullptr;
    }
    return session;
}

void CloseSymbolSession(SymbolSession* session)
{
    if (!session)
        return;
    if (session->dwfl)
        dwfl_end(session->dwfl);
    delete session;
}

namespace {

struct EnumerateState {
    ModuleReport report;
    void* user;
    std::string mainExecutable;
    int count;
};

int OnModule(dl_phdr_info* info, size_t, void* data)
{
    EnumerateState* state = static_cast<EnumerateState*>(data);
    uint64_t low = UINT64_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD)
            continue;
        uint64_t start = info->dlpi_addr + p.p_vaddr;
        low = start < low ? start : low;
        high = start + p.p_memsz > high ? start + p.p_memsz : high;
    }
    if (high == 0)
        return 0;
    // The program itself comes first with an empty name.
    bool isMain = state->count == 0 && (!info->dlpi_name || !info->dlpi_name[0]);
    const char* path = isMain ? state->mainExecutable.c_str() : info->dlpi_name;
    state->report(state->user, path, low, high - low, isMain);
    ++state->count;
    return 0;
}

} // namespace

int EnumerateModules(ModuleReport report, void* user)
{
    EnumerateState state{report, user, ExecutablePath(), 0};
    dl_iterate_phdr(OnModule, &state);
    return state.count;
}

bool LookupSymbol(SymbolSession* session, uint64_t address, SymbolInfo* info, int* error)
{
    Dwfl_Module* module = MainModuleAt(session, address, error);
    if (!module)
        return false;
    GElf_Off offset = 0;
    GElf_Sym symbol;
    const char* name = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr);
    if (!name) {
        *error = ENOENT;
        return false;
    }
    CopyText(info->name, sizeof info->name, name);
    info->displacement = offset;
    Dwarf_Addr base = 0;
    const char* mainFile = nullptr;
    const char* moduleName = dwfl_module_info(module, nullptr, &base, nullptr, nullptr, nullptr, &mainFile, nullptr);
    const char* slash = moduleName ? strrchr(moduleName, '/') : nullptr;
    CopyText(info->moduleName, sizeof info->moduleName, slash ? slash + 1 : moduleName);
    info->imageBase = base;
    CopyText(info->imagePath, sizeof info->imagePath, mainFile ? mainFile : moduleName);
    return true;
}

bool LookupLine(SymbolSession* session, uint64_t address, char* file, size_t fileSize, int* line, int* error)
{
    Dwfl_Module* module = MainModuleAt(session, address, error);
    if (!module)
        return false;
    Dwfl_Line* found = dwfl_module_getsrc(module, address);
    if (!found) {
        *error = ENOENT;
        return false;
    }
    int lineNumber = 0;
    const char* source = dwfl_lineinfo(found, nullptr, &lineNumber, nullptr, nullptr, nullptr);
    if (!source) {
        *error = ENOENT;
        return false;
    }
    CopyText(file, fileSize, source);
    *line = lineNumber;
    return true;
}

bool LookupModule(SymbolSession* session, uint64_t address, char* name, size_t nameSize, uint64_t* base, char* path,
                  size_t pathSize)
{
    Dwfl_Module* module = dwfl_addrmodule(session->dwfl, address);
    if (!module)
        return false;
    Dwarf_Addr start = 0;
    const char* mainFile = nullptr;
    const char* moduleName = dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr, &mainFile, nullptr);
    const char* slash = moduleName ? strrchr(moduleName, '/') : nullptr;
    CopyText(name, nameSize, slash ? slash + 1 : moduleName);
    CopyText(path, pathSize, mainFile ? mainFile : moduleName);
    *base = start;
    return true;
}

bool ModuleRelativeAddress(uint64_t address, uint64_t* offset)
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fbase)
        return false;
    *offset = address - reinterpret_cast<uint64_t>(info.dli_fbase);
    return true;
}

void DemangleName(const char* name, char* out, size_t size, bool nameOnly)
{
    if (size == 0)
        return;
    int status = 0;
    char* demangled = name ? abi::__cxa_demangle(name, nullptr, nullptr, &status) : nullptr;
    const char* text = status == 0 && demangled ? demangled : (name ? name : "");
    std::string result = text;
    if (nameOnly) {
        // Cut at the parameter list: the first "(" outside template arguments.
        int depth = 0;
        for (size_t i = 0; i < result.size(); ++i) {
            char c = result[i];
            if (c == '<')
                ++depth;
            else if (c == '>')
                --depth;
            else if (c == '(' && depth == 0 && i > 0) {
                result.resize(i);
                break;
            }
        }
    }
    CopyText(out, size, result.c_str());
    free(demangled);
}

} // namespace Platform
