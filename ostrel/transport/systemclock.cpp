#include "ostrel/transport/systemclock.h"

#include "ostrel/core/time.h"

#include "kestle/thread/criticalsection.h"
#include "platform/time/time.h"

#include <atomic>

namespace Ostrel {

namespace {

struct ClockState {
    std::atomic<TimeProvider*> provider{nullptr};
    std::atomic<bool> highResolution{false};
    std::atomic<int64_t> offset{0};
    std::atomic<uint64_t> last{0};
    std::atomic<bool> started{false};
    // Odd while a source change is under way; readers that see it change retry under
    // the lock, so a reading never pairs one source with another source's offset.
    std::atomic<uint32_t> generation{0};
    Kestle::CriticalSection lock{Kestle::CriticalSection::NoSpin{}};
};

ClockState& State() {
    static ClockState state;
    return state;
}

uint64_t ReadRaw(ClockState& s) {
    uint64_t raw = 0;
    if (TimeProvider* provider = s.provider.load(std::memory_order_acquire))
        provider->GetTime(raw);
    else if (s.highResolution.load(std::memory_order_acquire))
        GetMilliseconds(raw);
    else
        raw = ::Platform::ReadMonotonicCounter() / (::Platform::kCounterFrequency / 1000);
    return raw;
}

// Raises the last time to value unless it is already higher; answers the last time.
uint64_t Raise(ClockState& s, uint64_t value) {
    uint64_t last = s.last.load(std::memory_order_acquire);
    while (last < value && !s.last.compare_exchange_weak(last, value, std::memory_order_acq_rel))
        ;
    return last < value ? value : last;
}

// Under the lock.
uint64_t ReadLocked(ClockState& s) {
    const uint64_t raw = ReadRaw(s);
    if (!s.started.load(std::memory_order_acquire)) {
        s.offset.store(static_cast<int64_t>(1 - raw), std::memory_order_release);
        s.last.store(1, std::memory_order_release);
        s.started.store(true, std::memory_order_release);
        return 1;
    }
    // Signed: a source that went back below the offset's base gives a negative candidate.
    const int64_t candidate = static_cast<int64_t>(raw) + s.offset.load(std::memory_order_acquire);
    const uint64_t last = s.last.load(std::memory_order_acquire);
    if (candidate >= static_cast<int64_t>(last))
        return Raise(s, static_cast<uint64_t>(candidate));
    // The source went backwards: continue one past the last answer from here on.
    const uint64_t answer = last + 1;
    s.offset.store(static_cast<int64_t>(answer - raw), std::memory_order_release);
    return Raise(s, answer);
}

uint64_t Read() {
    ClockState& s = State();
    const uint32_t generation = s.generation.load(std::memory_order_acquire);
    if ((generation & 1) == 0 && s.started.load(std::memory_order_acquire)) {
        const uint64_t raw = ReadRaw(s);
        const int64_t offset = s.offset.load(std::memory_order_acquire);
        if (s.generation.load(std::memory_order_acquire) == generation) {
            const int64_t candidate = static_cast<int64_t>(raw) + offset;
            uint64_t last = s.last.load(std::memory_order_acquire);
            while (candidate >= static_cast<int64_t>(last)) {
                if (s.last.compare_exchange_weak(last, static_cast<uint64_t>(candidate), std::memory_order_acq_rel))
                    return static_cast<uint64_t>(candidate);
            }
        }
    }
    s.lock.Enter();
    const uint64_t value = ReadLocked(s);
    s.lock.Leave();
    return value;
}

template <typename Switch>
void ChangeSource(Switch change) {
    ClockState& s = State();
    s.lock.Enter();
    const uint64_t now = ReadLocked(s);
    s.generation.fetch_add(1, std::memory_order_acq_rel);
    if (change(s)) {
        const uint64_t raw = ReadRaw(s);
        s.offset.store(static_cast<int64_t>(now - raw), std::memory_order_release);
    }
    s.generation.fetch_add(1, std::memory_order_acq_rel);
    s.lock.Leave();
}

} // namespace

void SystemClock::GetTime(Time& out) { out.SetValue(Read()); }

void SystemClock::GetRawTime(uint64_t& out) { out = ReadRaw(State()); }

void SystemClock::SetTimeProvider(TimeProvider* provider) {
    ChangeSource([provider](ClockState& s) {
        s.provider.store(provider, std::memory_order_release);
        return true;
    });
}

void SystemClock::UseHighResolution() {
    ChangeSource([](ClockState& s) { return !s.highResolution.exchange(true, std::memory_order_acq_rel); });
}

void SystemClock::UseSystemTimer() {
    ChangeSource([](ClockState& s) { return s.highResolution.exchange(false, std::memory_order_acq_rel); });
}

bool SystemClock::IsHighResolution() { return State().highResolution.load(std::memory_order_acquire); }

void SystemClock::Reset() {
    ClockState& s = State();
    s.lock.Enter();
    s.generation.fetch_add(1, std::memory_order_acq_rel);
    s.started.store(false, std::memory_order_release);
    s.last.store(0, std::memory_order_release);
    s.generation.fetch_add(1, std::memory_order_acq_rel);
    s.lock.Leave();
}

uint64_t GetPerformanceCounter() { return ::Platform::ReadCounter(); }
uint64_t GetPerformanceFrequency() { return ::Platform::GetCounterFrequency(); }

// A 128-bit intermediate: counter x 1,000,000 overflows 64 bits after 21 days at 10 MHz.
uint64_t GetMicroseconds() {
    const uint64_t frequency = GetPerformanceFrequency();
    if (frequency == 0)
        return 0;
    const uint64_t counter = GetPerformanceCounter();
    // The scheduler reads this once per job: the platform's own frequency divides by a
    // constant, another whole number of ticks per microsecond without 128 bits.
    if (frequency == ::Platform::kCounterFrequency)
        return counter / (::Platform::kCounterFrequency / 1000000u);
    if (frequency % 1000000u == 0)
        return counter / (frequency / 1000000u);
    return static_cast<uint64_t>(static_cast<unsigned __int128>(counter) * 1000000u / frequency);
}

void GetMilliseconds(uint64_t& out) {
    const uint64_t frequency = GetPerformanceFrequency();
    out = frequency == 0
              ? 0
              : static_cast<uint64_t>(static_cast<unsigned __int128>(GetPerformanceCounter()) * 1000u / frequency);
}

} // namespace Ostrel
