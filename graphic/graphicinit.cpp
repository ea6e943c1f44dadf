#include "graphic/graphicinit.h"

#include "app/application.h"
#include "engine/task/callbacktask.h"
#include "graphic/displaydevice.h"
#include "graphic/graphicmanager.h"
#include "kestle/thread/event.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadcontext.h"
#include "platform/process/process.h"

#include <atomic>
#include <mutex>

namespace Graphic {
namespace {

std::atomic<uint8_t> g_graphicsInitialised{0};
std::atomic<uint8_t> g_graphicHardwareReady{0};

// Which window system the start-up asks for: SDL unless the environment says headless.
Platform::Window::Backend WantedWindowBackend() {
    const char* headless = Platform::GetEnvironmentValue("KV_HEADLESS_WINDOW");
    return headless != nullptr && headless[0] != 0 && headless[0] != '0' ? Platform::Window::Backend::kHeadless
                                                                         : Platform::Window::Backend::kSdl;
}

struct GraphicInitContext {
    Kestle::Event done;
};

// The graphics initialisation task, on the graphic thread.
void RunGraphicInitTask(void* user) {
    auto* context = static_cast<GraphicInitContext*>(user);
    Platform::Window::Initialise(WantedWindowBackend());
    if (Application* application = Application::Get())
        application->CreateMainWindow();
    context->done.Set();
}

} // namespace

WindowTable& GetWindowTable() {
    static WindowTable* table = new WindowTable;
    return *table;
}

bool SetWindow(uint32_t index, Platform::Window::Handle window) {
    if (index >= WindowTable::kWindowCount)
        return false;
    GetWindowTable().windows[index] = window;
    return true;
}

Platform::Window::Handle GetWindow(uint32_t index) {
    return index < WindowTable::kWindowCount ? GetWindowTable().windows[index] : Platform::Window::kNoWindow;
}

bool Init(int32_t mode, System::TaskThread* graphicThread) {
    (void)mode; // the game's mode is the only one
    if (g_graphicsInitialised.load(std::memory_order_acquire) != 0)
        return GetMainWindow() != Platform::Window::kNoWindow;
    GraphicManager::GetInstance();
    GraphicInitContext context;
    context.done.Create(false, false);
    if (graphicThread == nullptr) {
        RunGraphicInitTask(&context);
    } else {
        System::CallbackTask task("::Graphic::Init");
        task.SetCallback(System::Delegate::Function(&RunGraphicInitTask, &context));
        task.SetPinnedThread(graphicThread);
        task.SetThreadRole(System::Thread::kRoleGraphic);
        task.Start();
        context.done.Wait();
        // The task object lives on this stack: wait until the thread has let go of it.
        while (task.GetHandouts() != 0 || task.GetWorking() != 0)
            Kestle::Sleep(0);
    }
    g_graphicsInitialised.store(1, std::memory_order_release);
    return GetMainWindow() != Platform::Window::kNoWindow;
}

void InitGraphicHardware() {
    GetWindowTable().manager = GraphicManager::GetInstance();
    DisplayDevice::GetMain();
    g_graphicHardwareReady.store(1, std::memory_order_release);
}

bool IsGraphicsInitialised() { return g_graphicsInitialised.load(std::memory_order_acquire) != 0; }

// The frames have stopped: no thread pumps the windows any more, so they may be
// destroyed from the thread that ends the program.
void ShutdownGraphics() {
    if (g_graphicsInitialised.exchange(0, std::memory_order_acq_rel) == 0)
        return;
    g_graphicHardwareReady.store(0, std::memory_order_release);
    for (Platform::Window::Handle& window : GetWindowTable().windows) {
        Platform::Window::DestroyWindow(window);
        window = Platform::Window::kNoWindow;
    }
    Platform::Window::Shutdown();
}

void PumpMessages() {
    Platform::Window::Message message;
    while (Platform::Window::PeekMessage(&message)) {
        if (message.message == Platform::Window::kWmQuit)
            Engine::RequestQuit();
        else
            Platform::Window::DispatchMessage(message);
    }
}

GraphicManager* GraphicManager::GetInstance() {
    GraphicManager* manager = Get();
    if (manager == nullptr) {
        static GraphicManager* created = new GraphicManager;
        GraphicManager* expected = nullptr;
        s_instance.compare_exchange_strong(expected, created, std::memory_order_acq_rel);
        manager = Get();
    }
    GetWindowTable().manager = manager;
    return manager;
}

} // namespace Graphic
