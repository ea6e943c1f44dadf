#pragma once
// Keeps the system's sticky, toggle and filter keys shortcuts from interrupting play:
// while the game is active their shortcut keys are off, and the user's own states come
// back when it loses activation. The user's flag word is kept in section "Startup" of
// the settings file while it is changed, so a run that ends without giving it back
// still gives it back at the next run.

class AccessibilityKeys {
public:
    // false: save the user's states and switch the shortcut keys off; true: give the
    // saved states back (nothing before the first save of the run).
    static void Guard(bool restore);
    static bool IsRestored();

    // Tests: back to the start-up state (nothing saved, restored).
    static void ResetForTests();
};
