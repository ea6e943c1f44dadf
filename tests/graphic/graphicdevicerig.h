#pragma once
// A headless device with its display wrapper for the device-wrapper tests.

#include "graphic/graphicdevice.h"
#include "platform/d3d9/headlessdevice.h"

#include <string>
#include <vector>

namespace GraphicTest {

namespace Dx9 = Platform::D3d9;

constexpr uint32_t kRigCommandCapacity = 1u << 20;

inline Dx9::PresentParameters RigPresentParameters() {
    Dx9::PresentParameters p{};
    p.backBufferWidth = 64;
    p.backBufferHeight = 32;
    p.backBufferFormat = Dx9::kFmtA8R8G8B8;
    p.windowed = 1;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = Dx9::kFmtD24S8;
    return p;
}

struct DeviceRig {
    Dx9::HeadlessFactory* factory = nullptr;
    Dx9::HeadlessDevice* device = nullptr;
    Graphic::GraphicDevice* wrapper = nullptr;

    explicit DeviceRig(const Dx9::HeadlessProfile& profile = Dx9::HeadlessProfile()) {
        factory = new Dx9::HeadlessFactory(profile);
        Dx9::PresentParameters p = RigPresentParameters();
        Dx9::Device* d = nullptr;
        factory->CreateDevice(0, Dx9::kDevTypeHal, nullptr, Dx9::kCreateMultithreaded, &p, &d);
        device = static_cast<Dx9::HeadlessDevice*>(d);
        wrapper = new Graphic::GraphicDevice(device, nullptr, kRigCommandCapacity);
    }
    ~DeviceRig() {
        delete wrapper;  // takes the device's references down to zero
        factory->Release();
    }
    DeviceRig(const DeviceRig&) = delete;
    DeviceRig& operator=(const DeviceRig&) = delete;

    // A worker wrapper on the same device, borrowing the display wrapper's state block.
    Graphic::GraphicDevice* NewWorker() { return new Graphic::GraphicDevice(device, wrapper, kRigCommandCapacity); }
    static void DeleteWorker(Graphic::GraphicDevice* worker) {
        worker->ReleaseDynamicBuffers();
        worker->SetDevice(nullptr);
        delete worker;
    }

    std::vector<std::string> TakeLog() {
        std::vector<std::string> log = device->GetCallLog();
        device->ClearCallLog();
        return log;
    }
    // Records what the action does on the wrapper, replays it on the device and answers
    // the device calls of the replay (nothing reaches the device while recording).
    template <typename Action>
    std::vector<std::string> RecordAndReplay(Graphic::GraphicDevice& on, Action action, bool* silent = nullptr) {
        device->ClearCallLog();
        on.GetCommandBuffer().Reset();
        on.BeginRecording();
        action();
        Graphic::CommandSpan span;
        on.EndRecording(span);
        if (silent)
            *silent = device->GetCallLog().empty();
        on.Replay(span);
        return TakeLog();
    }
};

} // namespace GraphicTest
