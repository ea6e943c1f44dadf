// A five-field trace line built with the middleware's text builder beside snprintf into
// a stack buffer.
#include "ostrel/core/stringstream.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void SnprintfTraceLine(benchmark::State& state) {
    uint32_t id = 1234;
    for (auto _ : state) {
        char line[256];
        std::snprintf(line, sizeof line, "CallContext %u: state %s, call %u, protocol %d, deadline %u", id,
                      "CallInProgress", id * 7, 22, id * 13 + 5);
        benchmark::DoNotOptimize(line);
        ++id;
    }
}
BENCHMARK(SnprintfTraceLine);

void StringStreamTraceLine(benchmark::State& state) {
    uint32_t id = 1234;
    for (auto _ : state) {
        Ostrel::StringStream line;
        line << "CallContext " << id << ": state " << "CallInProgress" << ", call " << id * 7 << ", protocol "
             << static_cast<int32_t>(22) << ", deadline " << id * 13 + 5;
        benchmark::DoNotOptimize(line.CStr());
        ++id;
    }
}
BENCHMARK(StringStreamTraceLine);

} // namespace
