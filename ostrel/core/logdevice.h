#pragma once
// Where finished log lines go. A device may be installed into both logs; each log holds
// a reference and the device is deleted when the last one lets go.

#include "ostrel/core/rootobject.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace Ostrel {

class String;

class LogDevice : public RootObject {
public:
    ~LogDevice() override = default;
    // Called from any printing thread.
    virtual void Output(const String& text) = 0;

    void AddReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; with deleteWhenLast, the last one deletes the device.
    void DropReference(bool deleteWhenLast);
    int32_t GetReferenceCount() const { return m_references.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_references{0};
};

class LogDeviceConsole : public LogDevice {
public:
    // None writes to standard output.
    explicit LogDeviceConsole(FILE* stream = nullptr) : m_stream(stream) {}
    void Output(const String& text) override;

private:
    FILE* m_stream;
};

} // namespace Ostrel
