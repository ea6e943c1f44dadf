#pragma once
// The launcher's process-wide UI values: the busy state that blocks input, and the
// redraw counter that keeps the main window repainting while something animates.
// Start-up creates them, installs them here and removes them at shutdown; with none
// installed nothing is busy and nothing counts.

namespace qv::launcher {

class BusyFlag {
public:
    bool Get() const { return myValue; }
    void Set(bool value) { myValue = value; }

private:
    bool myValue = false;
};

class RedrawCounter {
public:
    void Raise() { ++myCount; }
    // Never below 0.
    void Lower()
    {
        if (myCount > 0)
            --myCount;
    }
    int Get() const { return myCount; }

private:
    int myCount = 0;
};

void InstallBusyFlag(BusyFlag* flag);
BusyFlag* GetBusyFlag();
void InstallRedrawCounter(RedrawCounter* counter);
RedrawCounter* GetRedrawCounter();

bool IsBusy();
// True also takes the keyboard focus away; false restores the pointer cursor.
void SetBusy(bool value);
int GetRedrawCount();

// Elapsed test of a period on the UI clock: true at most once per period.
struct IntervalTimer {
    unsigned myPeriod = 0;
    unsigned myLastFiring = 0;
    bool Elapsed();
};

} // namespace qv::launcher
