#include "graphic/graphicinit.h"

#include "ai/enginetaskthread.h"
#include "ai/taskthreadpool.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "engine/task/callbacktask.h"
#include "graphic/graphicmanager.h"
#include "graphic/startupvideoplayer.h"
#include "kestle/thread/event.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadcontext.h"
#include "kestle/thread/threadlocal.h"
#include "platform/sysparams/sysparams.h"
#include "support/xdgfolders.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>

namespace {

namespace GW = Platform::Window;

// The game's CreateMainWindow as the start-up installs it.
class WindowApplication : public Application {
public:
    void CreateMainWindow() override {
        role = int(System::ThreadLocal::Get(System::Thread::kRoleWord));
        taskIndex = int(System::ThreadLocal::Get(System::Thread::kTaskIndexWord));
        window = MainWindow::Create();
        Graphic::SetWindow(0, window);
        Graphic::InitGraphicHardware();
        ++calls;
    }
    std::atomic<int> role{-1}, taskIndex{-1}, calls{0};
    std::atomic<GW::Handle> window{GW::kNoWindow};
};

class GraphicStart : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KV_HEADLESS_WINDOW", "1", 1);
        System::ThreadLocal::ResetReservations();
        System::Thread::InitRoles();
        System::Thread::InitRoleProcessors();
        Platform::SysParams::ResetForTests();
        MainWindow::ResetForTests();
        Engine::ResetQuitRequestForTest();
        m_previous = Application::Set(&app);
    }
    void TearDown() override {
        Graphic::ShutdownGraphics();
        Application::Set(m_previous);
        Engine::ResetQuitRequestForTest();
        MainWindow::ResetForTests();
        System::Thread::ShutdownRoles();
        System::ThreadLocal::ResetReservations();
        unsetenv("KV_HEADLESS_WINDOW");
    }
    // Runs work on the graphic thread and waits for it.
    static void OnGraphicThread(TaskThreadPool& pool, void (*work)(void*), void* user) {
        struct Job {
            void (*work)(void*);
            void* user;
            Kestle::Event done;
        } job{work, user, {}};
        job.done.Create(false, false);
        System::CallbackTask task("GraphicStartTestJob");
        task.SetCallback(System::Delegate::Function(
            [](void* j) {
                auto* job = static_cast<Job*>(j);
                job->work(job->user);
                job->done.Set();
            },
            &job));
        task.SetPinnedThread(pool.GetGraphicsTaskThread());
        task.SetThreadRole(System::Thread::kRoleGraphic);
        task.Start();
        job.done.Wait();
        while (task.GetHandouts() != 0 || task.GetWorking() != 0)
            Kestle::Sleep(0);
    }

    TestSupport::XdgFolders xdg;
    WindowApplication app;

private:
    Application* m_previous = nullptr;
};

TEST_F(GraphicStart, InitRunsTheWindowTaskOnTheGraphicThreadThenTheCloseEndsInTheQuitFlag) {
    TaskThreadPool pool;
    ASSERT_TRUE(pool.Create(2));
    EXPECT_FALSE(Graphic::IsGraphicsInitialised());
    ASSERT_TRUE(Graphic::Init(1, pool.GetGraphicsTaskThread()));
    EXPECT_TRUE(Graphic::IsGraphicsInitialised());
    EXPECT_EQ(app.calls, 1);
    EXPECT_EQ(app.role, int(System::Thread::kRoleGraphic));
    EXPECT_EQ(app.taskIndex, 0) << "the first task thread";
    EXPECT_EQ(Graphic::GetMainWindow(), app.window.load());
    EXPECT_TRUE(GW::IsWindow(Graphic::GetMainWindow()));
    EXPECT_EQ(Graphic::GetWindowTable().manager, Graphic::GraphicManager::GetInstance());
    EXPECT_NE(Graphic::GraphicManager::Get(), nullptr);
    // A second start changes nothing.
    EXPECT_TRUE(Graphic::Init(1, pool.GetGraphicsTaskThread()));
    EXPECT_EQ(app.calls, 1);

    // The pump of the graphic frame: a focus loss pauses (the cursor shows on the second
    // message), and a close becomes the quit flag.
    OnGraphicThread(
        pool,
        [](void*) {
            GW::SimulateFocus(Graphic::GetMainWindow(), false);
            Graphic::PumpMessages();
        },
        nullptr);
    EXPECT_TRUE(MainWindow::IsInactive());
    EXPECT_FALSE(Engine::IsQuitRequested());
    OnGraphicThread(
        pool,
        [](void*) {
            GW::SimulateClose(Graphic::GetMainWindow());
            Graphic::PumpMessages();
        },
        nullptr);
    EXPECT_TRUE(Engine::IsQuitRequested());
    EXPECT_FALSE(GW::IsWindow(app.window.load())) << "the close destroyed the window";

    Graphic::ShutdownGraphics();
    EXPECT_FALSE(Graphic::IsGraphicsInitialised());
    EXPECT_FALSE(GW::IsInitialised());
    Graphic::ShutdownGraphics(); // only once
    pool.Destroy();
}

TEST_F(GraphicStart, WithoutAThreadTheTaskRunsHereAndAnApplicationWithoutWindowIsReported) {
    Application none;
    Application::Set(&none);
    EXPECT_FALSE(Graphic::Init(1, nullptr)) << "no main window was made";
    EXPECT_TRUE(Graphic::IsGraphicsInitialised());
    Graphic::PumpMessages(); // nothing to pump, never blocks
    Graphic::ShutdownGraphics();
    Application::Set(&app);
}

TEST(StartupVideos, PlayReturnsAtOnce) {
    Graphic::StartupVideoPlayer player;
    player.Play();
    EXPECT_EQ(player.GetPlayedCount(), 1);
    Graphic::PlayStartupVideos();
}

} // namespace
