#include "kestle/memory/profiler.h"

#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memhook.h"
#include "kestle/memory/memoryinterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ScopeLayer : Kestle::MemoryInterface {
    ScopeLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~ScopeLayer() override { Remove(); }
    void PushScope(const char* name) override { names.push_back(name ? name : ""); }
    void PopScope() override { ++pops; }
    std::vector<std::string> names;
    int pops = 0;
};

} // namespace

TEST(Profiler, ScopesReachTheMemoryInterfaceOnlyInModeTwo) {
    namespace M = System::Memory;
    struct Case {
        uint32_t mode;
        size_t pushes;
    } cases[] = {{0, 0}, {1, 0}, {M::kProfileScopes, 2}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScopeLayer layer;
        M::SetProfilingMode(c.mode);
        System::Profiler::BeginScope("Outer");
        System::Profiler::BeginScope("Inner");
        System::Profiler::EndScope();
        System::Profiler::EndScope();
        M::SetProfilingMode(0);
        EXPECT_EQ(layer.names.size(), c.pushes);
        EXPECT_EQ(size_t(layer.pops), c.pushes);
        if (c.pushes) {
            EXPECT_EQ(layer.names, (std::vector<std::string>{"Outer", "Inner"}));
        }
    }
}
