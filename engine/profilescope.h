#pragma once
// A named profiling scope of the object model: recorded through the memory
// interface's scopes only while the profiling mode is 2, otherwise nothing.

#include <cstdint>

namespace Engine {

class ProfileScope {
public:
    explicit ProfileScope(const char* name);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool m_open;
};

} // namespace Engine
