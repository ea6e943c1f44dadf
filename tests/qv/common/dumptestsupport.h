#pragma once
// Helpers for the tests that dump or crash a child process.

#include <sys/types.h>

#include <string>

struct ChildProcess {
    pid_t pid = -1;
};

std::string MakeTempFolder();
// A child that sleeps in SleepingChildBody until killed.
ChildProcess StartSleepingChild();
void StopChild(ChildProcess& child);
// "thread apply all bt" of gdb on this test program and the core; empty without gdb.
std::string GdbBacktrace(const std::string& core);
