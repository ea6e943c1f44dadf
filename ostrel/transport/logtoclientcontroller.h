#pragma once
// A log device that can capture what one served request logs and send it to the caller.
// At most one is registered process-wide; the broker's hooks do nothing while none is.

#include "ostrel/core/logdevice.h"

namespace Ostrel {

class EndPoint;

namespace LogToClientController {

class LogDeviceInterface : public LogDevice {
public:
    // Registers this device; the destructor unregisters it (both under the dispatch lock).
    LogDeviceInterface();
    ~LogDeviceInterface() override;
    virtual void BeginCapture() = 0;
    virtual void SendCaptureTo(EndPoint* endpoint) = 0;
    virtual bool HasCapture() = 0;
};

LogDeviceInterface* GetRegisteredDevice();

} // namespace LogToClientController

void LogDeviceBeginCapture();
void LogDeviceSendCapture(EndPoint* endpoint);

} // namespace Ostrel
