#include "platform/debug/debug.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>
#include <SDL2/SDL_messagebox.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <ucontext.h>
#include <unistd.h>

namespace Platform {

void WriteDebugText(const char* text) {
    if (text)
        std::fputs(text, stderr);
}

void WriteStandardOutput(const char* text) {
    if (text) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

void BreakIntoDebugger() { raise(SIGTRAP); }

void ExitProcessNow(int code) { _exit(code); }

uintptr_t GetModuleBaseAddress(uintptr_t address) {
    Dl_info info;
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0)
        return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

void* GetProgramModuleHandle() {
    // RTLD_NOLOAD gives the already-loaded program; the reference it adds is the
    // program's own, which lives as long as the process.
    return dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
}

namespace {

uint32_t Walk(unw_cursor_t* cursor, uint32_t ownFrames, uint64_t* out, uint32_t max, uint32_t skip) {
    uint32_t count = 0;
    for (uint32_t i = 0; count < max; ++i) {
        if (i >= ownFrames) {
            const uint32_t frame = i - ownFrames;
            if (frame >= skip) {
                unw_word_t pc = 0;
                unw_get_reg(cursor, UNW_REG_IP, &pc);
                out[count++] = i == 0 ? pc : pc - 1;
            }
        }
        if (unw_step(cursor) <= 0)
            break;
    }
    return count;
}

} // namespace

__attribute__((noinline)) uint32_t CaptureStack(const void* signalContext, uint64_t* out, uint32_t max,
                                                 uint32_t skip) {
    if (!out || max == 0)
        return 0;
    const int savedErrno = errno;
    uint32_t count = 0;
    unw_cursor_t cursor;
    if (signalContext) {
        ucontext_t copy;
        std::memcpy(&copy, signalContext, sizeof copy);
        copy.uc_mcontext.fpregs = &copy.__fpregs_mem;
        if (unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(&copy), UNW_INIT_SIGNAL_FRAME) == 0)
            count = Walk(&cursor, 0, out, max, skip);
    } else {
        // The context is taken in this frame, which stays live during the walk;
        // the walk's first frame is this function, not the caller's.
        unw_context_t context;
        if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0)
            count = Walk(&cursor, 1, out, max, skip);
    }
    errno = savedErrno;
    return count;
}

namespace {

std::atomic<bool> theHeadless{false};

using ShowMessageBoxFunction = int (*)(const SDL_MessageBoxData*, int*);

// SDL2 is loaded on first use; a machine without it (or without a display) is headless.
ShowMessageBoxFunction LoadShowMessageBox() {
    static std::atomic<void*> theFunction{nullptr};
    static std::atomic<bool> theTried{false};
    if (!theTried.exchange(true)) {
        void* library = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (library)
            theFunction.store(dlsym(library, "SDL_ShowMessageBox"));
    }
    return reinterpret_cast<ShowMessageBoxFunction>(theFunction.load());
}

bool HasDisplay() {
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

struct ButtonSet {
    int32_t answers[3];
    const char* labels[3];
    int count;
};

ButtonSet ButtonsOf(uint32_t kind) {
    switch (kind) {
    case 1: return {{kAnswerOk, kAnswerCancel, 0}, {"OK", "Cancel", nullptr}, 2};
    case 2: return {{kAnswerYes, kAnswerNo, 0}, {"Yes", "No", nullptr}, 2};
    case 3: return {{kAnswerYes, kAnswerNo, kAnswerCancel}, {"Yes", "No", "Cancel"}, 3};
    case 4: return {{kAnswerRetry, kAnswerCancel, 0}, {"Retry", "Cancel", nullptr}, 2};
    default: return {{kAnswerOk, 0, 0}, {"OK", nullptr, nullptr}, 1};
    }
}

} // namespace

void SetMessageBoxesHeadless(bool headless) { theHeadless.store(headless); }
bool AreMessageBoxesHeadless() { return theHeadless.load(); }

int32_t ShowMessageBox(const char* text, const char* caption, uint32_t kind) {
    const ButtonSet set = ButtonsOf(kind);
    if (!theHeadless.load() && HasDisplay()) {
        if (ShowMessageBoxFunction show = LoadShowMessageBox()) {
            SDL_MessageBoxButtonData buttons[3] = {};
            for (int i = 0; i < set.count; ++i) {
                buttons[i].buttonid = set.answers[i];
                buttons[i].text = set.labels[i];
            }
            buttons[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            buttons[set.count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            SDL_MessageBoxData data = {};
            data.flags = kind <= 4 ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
            data.title = caption ? caption : "";
            data.message = text ? text : "";
            data.numbuttons = set.count;
            data.buttons = buttons;
            int answer = 0;
            if (show(&data, &answer) == 0 && answer > 0)
                return answer;
        }
    }
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return set.answers[0];
}

} // namespace Platform
