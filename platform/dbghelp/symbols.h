#pragma once
// Symbols of this process's main executable (names, source lines, modules) from its
// debugging information, and the demangling of C++ names.

#include <cstddef>
#include <cstdint>

namespace Platform {

struct SymbolSession;

// Reads this process's module list; debugInfoPath is where separate debugging
// information is searched (may be null). Null with *error on failure.
SymbolSession* OpenSymbolSession(const char* debugInfoPath, int* error);
void CloseSymbolSession(SymbolSession* session);

// Calls report for each loaded module: its file path (the main executable's full path
// for it), base address and size; isMainExecutable marks the program itself.
using ModuleReport = void (*)(void* user, const char* path, uint64_t base, uint64_t size, bool isMainExecutable);
int EnumerateModules(ModuleReport report, void* user);

struct SymbolInfo {
    char name[1024];  // the linkage (mangled) name
    uint64_t displacement;
    char moduleName[1024];
    uint64_t imageBase;
    char imagePath[1024];
};

// Only addresses inside the main executable are resolved. *error: ENOENT when no
// symbol covers the address, ESRCH when it is outside the main executable.
bool LookupSymbol(SymbolSession* session, uint64_t address, SymbolInfo* info, int* error);
bool LookupLine(SymbolSession* session, uint64_t address, char* file, size_t fileSize, int* line, int* error);
// The module that holds address: its name and base; false when none.
bool LookupModule(SymbolSession* session, uint64_t address, char* name, size_t nameSize, uint64_t* base,
                  char* path, size_t pathSize);

// Offset of address from the start of the module holding it; false when none does.
bool ModuleRelativeAddress(uint64_t address, uint64_t* offset);

// C++ demangling; nameOnly drops the parameter list. Copies the input when it is not
// a mangled name.
void DemangleName(const char* name, char* out, size_t size, bool nameOnly);

} // namespace Platform
