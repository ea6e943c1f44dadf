#include "platform/faultguard/faultguard.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGTRAP};
struct sigaction s_previous[sizeof kSignals / sizeof kSignals[0]];
std::atomic<FaultFilter> s_filter{nullptr};
std::once_flag s_installed;

int IndexOf(int signal) {
    for (unsigned i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
        if (kSignals[i] == signal)
            return static_cast<int>(i);
    return -1;
}

void Handler(int signal, siginfo_t* info, void* context) {
    FaultFilter filter = s_filter.load(std::memory_order_acquire);
    if (filter != nullptr && filter(signal, info ? info->si_addr : nullptr))
        return;
    int index = IndexOf(signal);
    if (index < 0)
        return;
    const struct sigaction& previous = s_previous[index];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler == SIG_IGN) {
        return;
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != nullptr) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: restore it and let the fault happen again (or re-raise a trap).
    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    if (signal == SIGTRAP || (info && info->si_code <= 0))
        raise(signal);
}

} // namespace

bool InstallFaultFilter(FaultFilter filter) {
    s_filter.store(filter, std::memory_order_release);
    bool ok = true;
    std::call_once(s_installed, [&ok] {
        for (unsigned i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
            struct sigaction action;
            std::memset(&action, 0, sizeof action);
            action.sa_sigaction = &Handler;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            if (sigaction(kSignals[i], &action, &s_previous[i]) != 0)
                ok = false;
        }
    });
    return ok;
}

int FaultSignalSegmentation() { return SIGSEGV; }
int FaultSignalBus() { return SIGBUS; }
int FaultSignalArithmetic() { return SIGFPE; }
int FaultSignalTrap() { return SIGTRAP; }

} // namespace Platform
