#include "app/mainwindow.h"

#include "app/accessibilitykeys.h"
#include "app/application.h"
#include "app/engineloop.h"
#include "app/mouse.h"
#include "graphic/videoplayermanager.h"
#include "platform/sysparams/sysparams.h"
#include "sound/soundmanager.h"
#include "ui/textentryfield.h"

#include <atomic>

namespace {

std::atomic<uint8_t> g_mainWindowInactive{0};
std::atomic<MainWindowServices*> g_mainWindowServices{nullptr};

MainWindowServices& Services() {
    if (MainWindowServices* services = g_mainWindowServices.load(std::memory_order_acquire))
        return *services;
    static MainWindowServices* real = new MainWindowServices;
    return *real;
}

uint32_t LowWord(Platform::Window::WParam value) { return uint32_t(value & 0xFFFF); }

} // namespace

// --- The real services ------------------------------------------------------------------

void MainWindowServices::ReadMouseSwapState() { Mouse::ReadSwapState(); }

bool MainWindowServices::IsMinimised(Platform::Window::Handle window) { return Platform::Window::IsIconic(window); }

bool MainWindowServices::DestroyWindow(Platform::Window::Handle window) {
    return Platform::Window::DestroyWindow(window);
}

void MainWindowServices::PostQuitMessage(int32_t exitCode) { Platform::Window::PostQuitMessage(exitCode); }

Platform::Window::Result MainWindowServices::DefaultProcessing(Platform::Window::Handle window, uint32_t message,
                                                               Platform::Window::WParam wParam,
                                                               Platform::Window::LParam lParam) {
    return Platform::Window::DefWindowProc(window, message, wParam, lParam);
}

bool MainWindowServices::TextEntryAcceptsCharacters() {
    TextEntryField* field = TextEntryField::Get();
    return field != nullptr && field->AcceptsCharacters();
}

void MainWindowServices::TextEntryCharacter(uint32_t code) {
    if (TextEntryField* field = TextEntryField::Get())
        field->OnCharacter(code);
}

int32_t MainWindowServices::ShowCursor(bool show) {
    const int32_t count = Platform::SysParams::ShowCursor(show);
    Platform::Window::ApplyCursorCount(count);
    return count;
}

int32_t MainWindowServices::GetVideoState() {
    VideoPlayerManager* videos = VideoPlayerManager::GetInstance();
    return videos != nullptr ? videos->GetPlayerState() : VideoPlayerManager::kIdle;
}

void MainWindowServices::ResumeVideo() {
    if (VideoPlayerManager* videos = VideoPlayerManager::GetInstance()) {
        videos->ResumeVideo();
        videos->Update();
    }
}

void MainWindowServices::RestartVideo() {
    if (VideoPlayerManager* videos = VideoPlayerManager::GetInstance())
        videos->RestartVideo();
}

void MainWindowServices::PauseVideo() {
    if (VideoPlayerManager* videos = VideoPlayerManager::GetInstance())
        videos->PauseVideo();
}

void MainWindowServices::GuardAccessibilityKeys(bool restore) { AccessibilityKeys::Guard(restore); }

void MainWindowServices::PauseSound() {
    if (SoundManager* sound = SoundManager::GetInstance())
        sound->Pause();
}

void MainWindowServices::ResumeSound() {
    if (SoundManager* sound = SoundManager::GetInstance())
        sound->Resume();
}

void MainWindowServices::RequestEngineStop() { Engine::RequestEngineStop(); }

void MainWindowServices::ResumeEngine() { Engine::ResumeEngine(); }

// --- The window ---------------------------------------------------------------------------

Platform::Window::Handle MainWindow::Create() {
    return Platform::Window::CreateMainWindow(kTitle, kX, kY, kWidth, kHeight, &MainWindow::WindowProc);
}

Platform::Window::Result MainWindow::WindowProc(Platform::Window::Handle window, uint32_t message,
                                                Platform::Window::WParam wParam, Platform::Window::LParam lParam) {
    namespace W = Platform::Window;
    MainWindowServices& services = Services();
    switch (message) {
    case W::kWmCreate:
        services.ReadMouseSwapState();
        break;
    case W::kWmActivate:
        if (LowWord(wParam) == W::kWaInactive)
            OnActivate(0);
        else if (!services.IsMinimised(window))
            OnActivate(1); // a minimised window being activated changes nothing
        break;
    case W::kWmClose:
        services.DestroyWindow(window);
        services.PostQuitMessage(0);
        break;
    case W::kWmActivateApp:
        if (wParam == 1) {
            if (!services.IsMinimised(window))
                OnActivate(1);
        } else {
            OnActivate(0);
        }
        break;
    case W::kWmChar:
        if (services.TextEntryAcceptsCharacters())
            services.TextEntryCharacter(uint32_t(wParam));
        break;
    case W::kWmSysCommand:
        // The whole parameter is compared: Alt opens no system menu, and neither the
        // screen saver nor monitor power-down starts while the window has the focus.
        if (wParam == W::kScKeyMenu || wParam == W::kScScreenSave || wParam == W::kScMonitorPower)
            return 0;
        break;
    default:
        break;
    }
    return services.DefaultProcessing(window, message, wParam, lParam);
}

void MainWindow::OnActivate(int32_t state) {
    MainWindowServices& services = Services();
    if (state != 0) {
        while (services.ShowCursor(false) >= 0) {
        }
        if (g_mainWindowInactive.load(std::memory_order_relaxed) == 0)
            return;
        const int32_t video = services.GetVideoState();
        if (video == VideoPlayerManager::kPausedByDeactivation)
            services.ResumeVideo();
        else if (video == VideoPlayerManager::kPaused)
            services.RestartVideo();
        services.GuardAccessibilityKeys(false);
        g_mainWindowInactive.store(0, std::memory_order_relaxed);
        services.ResumeSound();
        services.ResumeEngine();
        return;
    }
    if (g_mainWindowInactive.load(std::memory_order_relaxed) != 0) {
        // The second deactivation message: the cursor ends at 0 or above.
        int32_t count;
        do {
            count = services.ShowCursor(true);
        } while (count < -1);
        if (count == -1)
            services.ShowCursor(true);
        return;
    }
    if (services.GetVideoState() == VideoPlayerManager::kPlaying)
        services.PauseVideo();
    services.GuardAccessibilityKeys(true);
    g_mainWindowInactive.store(1, std::memory_order_relaxed);
    services.PauseSound();
    services.RequestEngineStop();
}

bool MainWindow::IsInactive() { return g_mainWindowInactive.load(std::memory_order_relaxed) != 0; }

MainWindowServices* MainWindow::SetServices(MainWindowServices* services) {
    return g_mainWindowServices.exchange(services, std::memory_order_acq_rel);
}

void MainWindow::ResetForTests() { g_mainWindowInactive.store(0, std::memory_order_relaxed); }
