#pragma once
// The start-up and shutdown sequences are lists of named steps, run in list order.
// A trace sink, when installed, is told each step's name before it runs, so the
// order can be checked against its fixed list.

#include <cstddef>

namespace Engine {

struct StartupStep {
    const char* name;
    void (*run)();
};

using StartupTraceSink = void (*)(const char* step, void* user);
// Null removes the sink.
void SetStartupTraceSink(StartupTraceSink sink, void* user);
// Tells the sink of one step that runs outside a list.
void NoteStartupStep(const char* step);
void RunStartupSteps(const StartupStep* steps, size_t count);

template <size_t N>
void RunStartupSteps(const StartupStep (&steps)[N]) {
    RunStartupSteps(steps, N);
}

} // namespace Engine
