#pragma once
// Writes a core file of another process that gdb opens ("gdb program file.dmp"):
// every thread is stopped through the tracing interface, its registers and the chosen
// memory are written as an ELF core, and the threads run on afterwards. Errors are
// errno values (EPERM when this process may not trace the target).

#include <cstdint>

namespace Platform {

struct DumpTarget;

// Stops every thread of pid. Null with *error on failure.
DumpTarget* AttachDumpTarget(uint32_t pid, int* error);
// Lets the threads run on and frees the target.
void DetachDumpTarget(DumpTarget* target);

// Creates a new file for a dump; refuses an existing name and symbolic links.
int CreateDumpFile(const char* path, int* error);
void CloseDumpFile(int file);
// Removes a dump file that could not be finished.
void RemoveDumpFile(const char* path);

// Writes the core into file. fullMemory: every readable mapping; otherwise thread
// stacks and small writable areas. With a crash record address (a CrashRecord in the
// target's memory) the crashed thread crashingTid is shown at its faulting
// instruction with its signal. Returns 0 or an errno value.
int WriteCoreDump(DumpTarget* target, int file, bool fullMemory, uint32_t crashingTid,
                  uint64_t crashRecordAddress);

} // namespace Platform
