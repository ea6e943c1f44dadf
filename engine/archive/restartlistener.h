#pragma once
// Restart listeners: objects told when a world restart begins and when it ends, in
// registration order. Registration happens on the engine side only.

#include "kestle/containers/smallarray.h"

class RestartListener {
public:
    RestartListener() = default;
    virtual ~RestartListener();
    RestartListener(const RestartListener&) = delete;
    RestartListener& operator=(const RestartListener&) = delete;

    virtual void OnRestartBegin() {}
    virtual void OnRestartEnd() {}

    // False when already registered or the list could not grow.
    static bool Register(RestartListener* listener);
    static bool Unregister(RestartListener* listener);
    static void CallRestartBegin();
    static void CallRestartEnd();
    static uint32_t GetCount();
};
