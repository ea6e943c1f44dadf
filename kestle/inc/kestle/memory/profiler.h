#pragma once
// Named profiling scopes. A scope is recorded on the memory interface's scope
// stack only while the profiling mode word (engineallocators.h) is 2; at any
// other mode both calls do nothing. Callers pair each BeginScope with one
// EndScope and leave the mode alone in between.

namespace System::Profiler {

void BeginScope(const char* name);
void EndScope();

} // namespace System::Profiler
