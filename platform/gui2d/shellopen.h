#pragma once
// Opens a web address in the user's browser (the shell's "open" verb).

#include <string>
#include <vector>

namespace Platform::Gui2d {

// Only http:// and https:// addresses are opened, through xdg-open started directly
// (never a shell); the child is reaped by a detached waiter. False for any other
// address or when xdg-open cannot be started (logged).
bool OpenWebAddress(const std::u16string& address);
bool OpenWebAddress(const std::string& address);

// Tests record the addresses instead of opening them; null restores opening.
// Returns the recorder it replaces. Not owned.
std::vector<std::string>* SetWebAddressRecorder(std::vector<std::string>* recorder);

} // namespace Platform::Gui2d
