// Shared-string copies (one atomic increment) and appends (one exact
// reallocation each) beside std::string, and the engine String's assignment.
#include "kestle/containers/sharedstring.h"
#include "kestle/containers/string.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

bool Started() {
    static const bool started = System::Memory::BootstrapStart();
    return started;
}

const char kPath[] = "game:\\worlds\\city\\district_04\\props\\crate_large.mesh";

void BM_SharedStringCopy(benchmark::State& state) {
    if (!Started())
        state.SkipWithError("memory bootstrap failed");
    Kestle::SharedString s(kPath);
    for (auto _ : state) {
        Kestle::SharedString copy(s);
        benchmark::DoNotOptimize(copy.Characters());
    }
}
BENCHMARK(BM_SharedStringCopy);

void BM_StdStringCopy(benchmark::State& state) {
    std::string s(kPath);
    for (auto _ : state) {
        std::string copy(s);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_StdStringCopy);

void BM_SharedStringAppend(benchmark::State& state) {
    if (!Started())
        state.SkipWithError("memory bootstrap failed");
    for (auto _ : state) {
        Kestle::SharedString s("game:");
        s.Append("\\worlds");
        s.Append("\\city");
        s.Append("\\crate.mesh");
        benchmark::DoNotOptimize(s.Characters());
    }
}
BENCHMARK(BM_SharedStringAppend);

void BM_StdStringAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::string s("game:");
        s.append("\\worlds");
        s.append("\\city");
        s.append("\\crate.mesh");
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAppend);

void BM_StringAssign(benchmark::State& state) {
    if (!Started())
        state.SkipWithError("memory bootstrap failed");
    String s;
    for (auto _ : state) {
        s.Assign(kPath);
        benchmark::DoNotOptimize(s.Data());
    }
}
BENCHMARK(BM_StringAssign);

void BM_StdStringAssign(benchmark::State& state) {
    std::string s;
    for (auto _ : state) {
        s.assign(kPath);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAssign);

} // namespace
