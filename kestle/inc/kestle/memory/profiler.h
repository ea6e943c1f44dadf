#pragma once
// Named profiling scopes. A scope is recorded on the memory interface's scope
// stack only while the profiling mode word (engineallocators.h) is 2; at any
// other mode both calls do nothing. Callers pair each BeginScope with one
// EndScope and leave the mode alone in between.

namespace System::Profiler {

void BeginScope(const char* name);
void EndScope();

// A scope for the enclosing block. It closes what it opened even when the mode
// changes in between.
class Scope {
public:
    explicit Scope(const char* name);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool m_open;
};

} // namespace System::Profiler
