// The game program's entry.
//   KV_CLOSE_AFTER_FRAMES=n  the main window is asked to close after n frames
//   KV_CLOSE_FILE=file       the main window is asked to close once the file exists
//   KV_STARTUP_TRACE=file    the start-up and shutdown steps are written there, one a line
//   KV_FIRST_FRAME_FILE=file the steady clock's reading (nanoseconds) at the first frame's end
#include "app/applicationconfig.h"
#include "app/gamemain.h"
#include "app/startupsteps.h"
#include "platform/process/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
void WriteFirstFrameTime(void* user) {
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (std::FILE* file = std::fopen(static_cast<const char*>(user), "w")) {
        std::fprintf(file, "%lld\n", now);
        std::fclose(file);
    }
}

void WriteTraceLine(const char* step, void* user) {
    std::FILE* file = static_cast<std::FILE*>(user);
    std::fprintf(file, "%s\n", step);
    std::fflush(file);
}
} // namespace

int main() {
    if (const char* frames = Platform::GetEnvironmentValue("KV_CLOSE_AFTER_FRAMES"))
        GameApplication::SetCloseAfterFrames(std::atoi(frames));
    if (const char* file = Platform::GetEnvironmentValue("KV_CLOSE_FILE"))
        GameApplication::SetCloseFile(file);
    if (const char* file = Platform::GetEnvironmentValue("KV_FIRST_FRAME_FILE"))
        GameApplication::SetFirstFrameHook(&WriteFirstFrameTime, const_cast<char*>(file));
    std::FILE* trace = nullptr;
    if (const char* path = Platform::GetEnvironmentValue("KV_STARTUP_TRACE"))
        if ((trace = std::fopen(path, "w")) != nullptr)
            Engine::SetStartupTraceSink(&WriteTraceLine, trace);
    const int code = Engine::ProgramMain(&g_applicationConfig);
    Engine::SetStartupTraceSink(nullptr, nullptr);
    if (trace)
        std::fclose(trace);
    // Objects still alive (engine loop, context, managers, worlds) are left to the exit.
    std::exit(code);
}
