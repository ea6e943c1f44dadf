#include "platform/input/sdlinput.h"

namespace Platform::Input {
void StartSdlInput() {}
void StopSdlInput() {}
bool IsSdlInputStarted() { return false; }
void SetSdlWindowPresent(bool) {}
void FeedSdlEvent(const void*) {}
void ApplySdlRequests() {}
bool IsRelativeMouseRequested() { return false; }
Interface* CreateSdlInterface() { return nullptr; }
} // namespace Platform::Input
