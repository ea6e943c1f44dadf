#pragma once
// Global forms of the loading thread's operations for callers outside the
// loading code. Each applies to the one loading thread and requires it to
// exist, except ReleaseWaiters, which does nothing without it.

#include "system/loading/loadingthread.h"

#include <cstdint>

namespace LoadingControl {

// The installed loading thread, or null.
LoadingThread* GetThread();
void SetThread(LoadingThread* thread);

// Stops the loading thread, destroys it and clears the global pointer.
void Shutdown();

// Publishes the handle manager's pending containers; installed by the handle
// manager (null: nothing to publish).
using PublishPendingHook = void (*)();
void SetPublishPendingHook(PublishPendingHook hook);
void PublishPending();

void QueueCallback(LoadingCallback callback, void* user);
bool HasFreeRequests(uint32_t n);
void WaitUntilIdle();
bool IsDeleting();
void SignalWork();
void ReleaseWaiters();
void ReleaseDeferredDeletes();
void WaitForDeletes();
void Lock();
void Unlock();

template <typename T>
bool DeferDelete(T* object);

} // namespace LoadingControl

namespace Engine {
// True while loads are outstanding; read without the lock, so possibly stale.
bool IsLoadingBusy();
} // namespace Engine

template <typename T>
bool LoadingControl::DeferDelete(T* object) {
    return GetThread()->DeferDelete(object);
}
