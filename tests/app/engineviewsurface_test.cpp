// The engine view surface (made once, its one view's camera and projection, the
// configuration's start-up settings), the debug-key queue and its step.

#include "app/application.h"
#include "app/applicationconfig.h"
#include "app/debugkeys.h"
#include "app/engineloop.h"
#include "app/engineviewsurface.h"
#include "camera/cameraproxy.h"
#include "graphic/viewsurface.h"
#include "kestle/memory/membootstrap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(EngineViewSurface, MadeOnceWithItsViewAndRegisteredWithTheCameraProxy) {
    CameraProxy proxy;
    Graphic::ViewSurface* surface = Graphic::CreateEngineViewSurface(1);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Graphic::CreateEngineViewSurface(1), surface) << "a second call makes nothing new";
    EXPECT_EQ(Graphic::GetEngineViewSurface(), surface);
    ASSERT_EQ(surface->GetViews().GetSize(), 1u);
    const Graphic::View* view = surface->GetViews()[0];
    EXPECT_FLOAT_EQ(view->fieldOfView, 0.8f);
    EXPECT_FLOAT_EQ(view->nearDistance, 0.1f);
    EXPECT_FLOAT_EQ(view->farDistance, 1000.0f);
    EXPECT_FLOAT_EQ(view->projectionW, 1.0f);
    EXPECT_FLOAT_EQ(view->viewport[2], 1.0f);
    EXPECT_FLOAT_EQ(view->viewport[3], 1.0f);
    EXPECT_EQ(surface->optionByte, 0);
    // The camera stands at (-15.31, -15.31, 12.5) and looks at the origin.
    EXPECT_FLOAT_EQ(view->transform.row[3].x, -15.31f);
    EXPECT_FLOAT_EQ(view->transform.row[3].z, 12.5f);
    const float length = std::sqrt(15.31f * 15.31f * 2 + 12.5f * 12.5f);
    EXPECT_NEAR(view->transform.row[1].x, 15.31f / length, 1e-5f);
    EXPECT_NEAR(view->transform.row[1].z, -12.5f / length, 1e-5f);
    Shell::AttachEngineViewSurfaceToWorld();
    EXPECT_EQ(proxy.GetViewSurface(), surface);
}

TEST(EngineViewSurface, StartupSettingsOfTheConfiguration) {
    Graphic::ViewSurface* surface = Graphic::CreateEngineViewSurface(1);
    ApplicationConfig config;
    Shell::ApplyConfigToViewSurface(config);
    EXPECT_EQ(surface->farDistanceOverridden, 0) << "the default far distance overrides nothing";
    EXPECT_EQ(surface->consoleShown, 0);
    EXPECT_EQ(surface->fpsHidden, 1);
    config.fardist = 300.0f;
    config.shadowsOff = 1;
    config.postEffectsOff = 1;
    config.lightmode = 4;
    config.layersdepthbias = 0.5f;
    config.noconsole = 0;
    config.nofps = 0;
    Shell::ApplyConfigToViewSurface(config);
    EXPECT_EQ(surface->farDistanceOverridden, 1);
    EXPECT_FLOAT_EQ(surface->farDistanceOverride, 300.0f);
    EXPECT_EQ(surface->shadowsOff, 1);
    EXPECT_EQ(surface->postEffectsOff, 1);
    EXPECT_EQ(surface->lightMode, 4);
    EXPECT_FLOAT_EQ(surface->layersDepthBias, 0.5f);
    EXPECT_EQ(surface->consoleShown, 1);
    EXPECT_EQ(surface->fpsHidden, 0);
}

TEST(DebugKeys, QueueIsEmptiedByTheStepAndKeysFollowTheirModifiers) {
    DebugKeyQueue* queue = DebugKeyQueue::Create();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(DebugKeyQueue::Create(), queue);
    queue->SetRemapMode(true);
    EXPECT_TRUE(queue->IsRemapMode());
    queue->SetRemapMode(false);
    EngineLoop* loop = EngineLoop::Create();
    ASSERT_NE(loop, nullptr);
    const bool wasStopped = loop->IsEngineStopped();
    queue->PushCharacter(' ');
    queue->PushKeyCode(32);
    DebugKeys::Step();
    EXPECT_NE(loop->IsEngineStopped(), wasStopped) << "blank toggles the engine's stop";
    SmallArray<uint32_t> left;
    EXPECT_EQ(queue->TakeCharacters(&left), 0u) << "the step emptied the queue";
    DebugKeys::Apply(' ', true, true);
    EXPECT_NE(loop->IsEngineStopped(), wasStopped) << "Ctrl and Shift together do nothing";
    DebugKeys::Apply(' ', false, false);
    EXPECT_EQ(loop->IsEngineStopped(), wasStopped);
    EXPECT_FALSE(loop->IsQuitRequested());
    DebugKeys::Apply('z', true, false);
    EXPECT_TRUE(loop->IsQuitRequested()) << "Ctrl+Z quits, upper-cased";
    Engine::ResetQuitRequestForTest();
    EngineLoop::Destroy();
    DebugKeyQueue::Destroy();
}

} // namespace
