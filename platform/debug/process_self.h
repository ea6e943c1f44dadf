#pragma once
// Facts about the running process that the kernel keeps: whether a tracer (a
// debugger) is attached, and the full path of the program file.

#include <cstddef>

namespace Platform {

// True while another process traces this one.
bool IsDebuggerAttached();
// Copies the program file's full path (terminated) into buffer; returns its length,
// or 0 when it cannot be read or does not fit.
size_t GetProgramFilePath(char* buffer, size_t size);

} // namespace Platform
