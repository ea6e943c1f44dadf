#include "ostrel/transport/logtoclientcontroller.h"

#include "ostrel/core/core.h"
#include "ostrel/core/mutexprimitive.h"

namespace Ostrel {

namespace {

LogToClientController::LogDeviceInterface* g_clientLogDevice = nullptr;

class ClientLogLockHold {
public:
    ClientLogLockHold() : m_lock(GetDispatchLock()) {
        if (m_lock)
            m_lock->Enter();
    }
    ~ClientLogLockHold() {
        if (m_lock)
            m_lock->Leave();
    }
    ClientLogLockHold(const ClientLogLockHold&) = delete;
    ClientLogLockHold& operator=(const ClientLogLockHold&) = delete;

private:
    MutexPrimitive* m_lock;
};

} // namespace

namespace LogToClientController {

LogDeviceInterface::LogDeviceInterface() {
    ClientLogLockHold hold;
    if (g_clientLogDevice == nullptr)
        g_clientLogDevice = this;
}

LogDeviceInterface::~LogDeviceInterface() {
    ClientLogLockHold hold;
    if (g_clientLogDevice == this)
        g_clientLogDevice = nullptr;
}

LogDeviceInterface* GetRegisteredDevice() { return g_clientLogDevice; }

} // namespace LogToClientController

void LogDeviceBeginCapture() {
    ClientLogLockHold hold;
    if (g_clientLogDevice)
        g_clientLogDevice->BeginCapture();
}

void LogDeviceSendCapture(EndPoint* endpoint) {
    ClientLogLockHold hold;
    if (g_clientLogDevice && g_clientLogDevice->HasCapture())
        g_clientLogDevice->SendCaptureTo(endpoint);
}

} // namespace Ostrel
