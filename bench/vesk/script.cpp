// The script world's hot paths beside their obvious peers: member lookup against an
// unordered_map of strings, number formatting against snprintf("%.15g"), interning an
// existing name against unordered_set::find, and one collection over 10^5 objects.
#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/script/nametable.h"
#include "vesk/script/scriptobject.h"
#include "vesk/vesklibrary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

void StartScriptBenchLibrary() {
    if (Vesk::VeskLibrary::IsInitialized())
        return;
    Vesk::VeskResult r;
    Vesk::VeskLibrary::SetAllocator(
        &r,
        [](size_t size, uint32_t alignment, void*, const Vesk::AllocTag*) -> void* {
            return std::aligned_alloc(alignment < 8 ? 8 : alignment, ((size ? size : 1) + 15) & ~size_t(15));
        },
        [](void* block) { std::free(block); });
    Vesk::VeskLibrary::Init(&r);
}

std::vector<std::string> MemberNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("member_" + std::to_string(i * 7919 % 1000));
    return names;
}

void BM_ScriptFindMember(benchmark::State& state) {
    StartScriptBenchLibrary();
    Vesk::CorePlayer core;
    const int count = static_cast<int>(state.range(0));
    Vesk::ScriptObject* object = Vesk::ScriptObject::New(&core);
    object->AddRef();
    std::vector<Vesk::NameEntry*> names;
    for (const std::string& text : MemberNames(count)) {
        names.push_back(Vesk::InternName(text.c_str(), &core));
        object->SetMember(names.back(), Vesk::ScriptValue::Inline(1), nullptr, 0, true);
    }
    size_t i = 0;
    for (auto _ : state) {
        // Walk the names in a stride so the one-entry cache does not answer.
        benchmark::DoNotOptimize(object->FindMember(names[i]));
        i = (i + 7) % names.size();
    }
    for (Vesk::NameEntry* n : names)
        n->Release();
    object->Release();
}
BENCHMARK(BM_ScriptFindMember)->Arg(10)->Arg(100);

void BM_UnorderedMapFind(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::unordered_map<std::string, int> map;
    std::vector<std::string> names = MemberNames(count);
    for (const std::string& n : names)
        map.emplace(n, 1);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(names[i]));
        i = (i + 7) % names.size();
    }
}
BENCHMARK(BM_UnorderedMapFind)->Arg(10)->Arg(100);

std::vector<double> FormatInputs() {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1000.0, 1000.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::vector<double> values(1024);
    for (double& v : values)
        v = mantissa(random) * std::pow(10.0, exponent(random));
    return values;
}

void BM_NumberToString(benchmark::State& state) {
    const std::vector<double> values = FormatInputs();
    char out[Vesk::kNumberTextCapacity];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Vesk::NumberToText(values[i], out));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_NumberToString);

void BM_SnprintfG15(benchmark::State& state) {
    const std::vector<double> values = FormatInputs();
    char out[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(out, sizeof out, "%.15g", values[i]));
        i = (i + 1) & 1023;
    }
}
BENCHMARK(BM_SnprintfG15);

std::vector<std::string> InternTexts() {
    std::vector<std::string> texts;
    const char* words[] = {"onEnterFrame", "_x", "gotoAndPlay", "length", "prototype", "menuItem", "score"};
    for (int i = 0; i < 512; ++i)
        texts.push_back(std::string(words[i % 7]) + (i < 7 ? "" : std::to_string(i)));
    return texts;
}

void BM_InternExistingName(benchmark::State& state) {
    StartScriptBenchLibrary();
    Vesk::CorePlayer core;
    const std::vector<std::string> texts = InternTexts();
    std::vector<Vesk::NameEntry*> held;
    for (const std::string& t : texts)
        held.push_back(Vesk::InternName(t.c_str(), &core));
    size_t i = 0;
    for (auto _ : state) {
        Vesk::NameEntry* e = Vesk::InternName(texts[i].c_str(), &core);
        benchmark::DoNotOptimize(e);
        e->word -= Vesk::NameEntry::kOneReference; // the held reference keeps it
        i = (i + 1) & 511;
    }
    for (Vesk::NameEntry* e : held)
        e->Release();
}
BENCHMARK(BM_InternExistingName);

void BM_UnorderedSetFind(benchmark::State& state) {
    const std::vector<std::string> texts = InternTexts();
    std::unordered_set<std::string> set(texts.begin(), texts.end());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.find(texts[i]));
        i = (i + 1) & 511;
    }
}
BENCHMARK(BM_UnorderedSetFind);

void BM_CollectHundredThousand(benchmark::State& state) {
    StartScriptBenchLibrary();
    Vesk::CorePlayer core;
    Vesk::NameEntry* next = Vesk::InternName("next", &core);
    int32_t freed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Vesk::ScriptObject* head = Vesk::ScriptObject::New(&core);
        Vesk::ScriptValue headValue{};
        headValue.SetObject(head);
        Vesk::ScriptValue current{};
        current.SetObject(head);
        for (int i = 0; i < 100000; ++i) {
            Vesk::ScriptValue fresh{};
            fresh.SetObject(Vesk::ScriptObject::New(&core));
            current.ObjectValue()->SetMember(next, fresh, nullptr, 0, true);
            current.MoveFrom(fresh);
        }
        Vesk::ScriptValue cycle{};
        cycle.SetObject(head);
        current.ObjectValue()->SetMember(next, cycle, nullptr, 0, true);
        cycle.Release();
        current.Release();
        headValue.Release(); // only the cycle holds the chain now
        state.ResumeTiming();
        freed = core.CollectNow();
    }
    state.counters["freed"] = freed;
    next->Release();
}
BENCHMARK(BM_CollectHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
