#include "graphicdevicerig.h"

#include "graphic/devicecaps.h"
#include "kestle/thread/assert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

namespace GraphicTest {
namespace {

using Graphic::GraphicDevice;
using Log = std::vector<std::string>;

// Resources the setter tables bind, created once per rig in a fixed order.
struct SetterObjects {
    Dx9::VertexBuffer* vb = nullptr;
    Dx9::VertexBuffer* vb2 = nullptr;
    Dx9::IndexBuffer* ib = nullptr;
    Dx9::Surface* rt = nullptr;
    Dx9::Surface* ds = nullptr;
    Dx9::Texture* tex = nullptr;
    Dx9::VertexDeclaration* decl = nullptr;
    Dx9::VertexDeclaration* decl2 = nullptr;
    Dx9::VertexShader* vs = nullptr;
    Dx9::PixelShader* ps = nullptr;
    explicit SetterObjects(Dx9::Device* d) {
        d->CreateVertexBuffer(256, 0, 0, Dx9::kPoolManaged, &vb, nullptr);
        d->CreateVertexBuffer(256, 0, 0, Dx9::kPoolManaged, &vb2, nullptr);
        d->CreateIndexBuffer(64, 0, Dx9::kFmtIndex16, Dx9::kPoolManaged, &ib, nullptr);
        d->CreateRenderTarget(16, 16, Dx9::kFmtA8R8G8B8, 0, 0, 0, &rt, nullptr);
        d->CreateDepthStencilSurface(16, 16, Dx9::kFmtD24S8, 0, 0, 0, &ds, nullptr);
        d->CreateTexture(8, 8, 1, 0, Dx9::kFmtA8R8G8B8, Dx9::kPoolManaged, &tex, nullptr);
        const Dx9::VertexElement e1[] = {{0, 0, 2, 0, 0, 0}, Dx9::kDeclEnd};
        const Dx9::VertexElement e2[] = {{0, 0, 3, 0, 0, 0}, Dx9::kDeclEnd};
        d->CreateVertexDeclaration(e1, &decl);
        d->CreateVertexDeclaration(e2, &decl2);
        d->CreateVertexShader(nullptr, 0, &vs);
        d->CreatePixelShader(nullptr, 0, &ps);
    }
    ~SetterObjects() {
        for (Dx9::Unknown* o : std::initializer_list<Dx9::Unknown*>{vb, vb2, ib, rt, ds, tex, decl, decl2, vs, ps})
            o->Release();
    }
};

std::string Name(const Dx9::Unknown* o) { return "#" + std::to_string(Dx9::HeadlessDevice::SerialOf(o)); }

struct SetterRow {
    const char* what;
    std::function<void(GraphicDevice&, SetterObjects&)> before;  // brings the shadow to a known value
    std::function<void(GraphicDevice&, SetterObjects&)> call;
    std::function<Log(SetterObjects&)> expected;
};

std::vector<SetterRow> SetterRows() {
    const Dx9::Viewport vp{1, 2, 30, 20, 0.0f, 1.0f};
    const Dx9::Rect sc{1, 1, 9, 9};
    const float c4[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int32_t i4[4] = {1, 2, 3, 4};
    const int32_t b1[1] = {1};
    auto none = [](GraphicDevice&, SetterObjects&) {};
    return {
        {"render state equal to the shadow", none, [](GraphicDevice& g, SetterObjects&) { g.SetRenderState(22, 3); },
         [](SetterObjects&) { return Log{}; }},
        {"render state changed", none, [](GraphicDevice& g, SetterObjects&) { g.SetRenderState(22, 1); },
         [](SetterObjects&) { return Log{"SetRenderState(22, 1)"}; }},
        {"render state set twice", none,
         [](GraphicDevice& g, SetterObjects&) {
             g.SetRenderState(27, 1);
             g.SetRenderState(27, 1);
         },
         [](SetterObjects&) { return Log{"SetRenderState(27, 1)"}; }},
        {"stream equal", [](GraphicDevice& g, SetterObjects& o) { g.SetStreamSource(0, o.vb, 0, 12); },
         [](GraphicDevice& g, SetterObjects& o) { g.SetStreamSource(0, o.vb, 0, 12); },
         [](SetterObjects&) { return Log{}; }},
        {"stream stride only", [](GraphicDevice& g, SetterObjects& o) { g.SetStreamSource(0, o.vb, 0, 12); },
         [](GraphicDevice& g, SetterObjects& o) { g.SetStreamSource(0, o.vb, 0, 16); },
         [](SetterObjects& o) { return Log{"SetStreamSource(0, " + Name(o.vb) + ", 0, 16)"}; }},
        {"stream offset only", [](GraphicDevice& g, SetterObjects& o) { g.SetStreamSource(1, o.vb, 0, 12); },
         [](GraphicDevice& g, SetterObjects& o) { g.SetStreamSource(1, o.vb, 4, 12); },
         [](SetterObjects& o) { return Log{"SetStreamSource(1, " + Name(o.vb) + ", 4, 12)"}; }},
        {"declaration change forgets both strides",
         [](GraphicDevice& g, SetterObjects& o) {
             g.SetVertexDeclaration(o.decl);
             g.SetStreamSource(0, o.vb, 0, 12);
             g.SetStreamSource(1, o.vb2, 0, 8);
         },
         [](GraphicDevice& g, SetterObjects& o) {
             g.SetVertexDeclaration(o.decl2);
             g.SetStreamSource(0, o.vb, 0, 12);
             g.SetStreamSource(1, o.vb2, 0, 8);
         },
         [](SetterObjects& o) {
             return Log{"SetVertexDeclaration(" + Name(o.decl2) + ")", "SetStreamSource(0, " + Name(o.vb) + ", 0, 12)",
                        "SetStreamSource(1, " + Name(o.vb2) + ", 0, 8)"};
         }},
        {"same declaration twice",
         [](GraphicDevice& g, SetterObjects& o) {
             g.SetVertexDeclaration(o.decl);
             g.SetStreamSource(0, o.vb, 0, 12);
         },
         [](GraphicDevice& g, SetterObjects& o) {
             g.SetVertexDeclaration(o.decl);
             g.SetStreamSource(0, o.vb, 0, 12);
         },
         [](SetterObjects&) { return Log{}; }},
        {"indices", none, [](GraphicDevice& g, SetterObjects& o) {
             g.SetIndices(o.ib);
             g.SetIndices(o.ib);
         },
         [](SetterObjects& o) { return Log{"SetIndices(" + Name(o.ib) + ")"}; }},
        {"render target 1 clears the viewport shadow",
         [vp](GraphicDevice& g, SetterObjects&) { g.SetViewport(vp); },
         [vp](GraphicDevice& g, SetterObjects& o) {
             g.SetRenderTarget(1, o.rt);
             g.SetViewport(vp);
         },
         [](SetterObjects& o) {
             return Log{"SetRenderTarget(1, " + Name(o.rt) + ")", "SetViewport(1, 2, 30, 20, 0, 1)"};
         }},
        {"unbind render target", [](GraphicDevice& g, SetterObjects& o) { g.SetRenderTarget(2, o.rt); },
         [](GraphicDevice& g, SetterObjects&) {
             g.UnbindRenderTarget(2);
             g.UnbindRenderTarget(2);
         },
         [](SetterObjects&) { return Log{"SetRenderTarget(2, null)"}; }},
        {"viewport equal", [vp](GraphicDevice& g, SetterObjects&) { g.SetViewport(vp); },
         [vp](GraphicDevice& g, SetterObjects&) { g.SetViewport(vp); }, [](SetterObjects&) { return Log{}; }},
        {"scissor", none, [sc](GraphicDevice& g, SetterObjects&) {
             g.SetScissorRect(sc);
             g.SetScissorRect(sc);
         },
         [](SetterObjects&) { return Log{"SetScissorRect(1, 1, 9, 9)"}; }},
        {"depth-stencil surface", none, [](GraphicDevice& g, SetterObjects& o) {
             g.SetDepthStencilSurface(o.ds);
             g.SetDepthStencilSurface(o.ds);
         },
         [](SetterObjects& o) { return Log{"SetDepthStencilSurface(" + Name(o.ds) + ")"}; }},
        {"sampler state with LINEAR substituted", none,
         [](GraphicDevice& g, SetterObjects&) {
             g.SetSamplerState(3, Dx9::Samp::kAddressU, Dx9::kTaddressClamp);
             g.SetSamplerState(3, Dx9::Samp::kMagFilter, Dx9::kTexfLinear);
             g.SetSamplerState(3, Dx9::Samp::kMinFilter, Dx9::kTexfPoint);
         },
         [](SetterObjects&) { return Log{"SetSamplerState(3, 1, 3)", "SetSamplerState(3, 6, 1)"}; }},
        {"vertex sampler state", none,
         [](GraphicDevice& g, SetterObjects&) {
             g.SetVertexSamplerState(1, Dx9::Samp::kMinFilter, Dx9::kTexfPoint);
             g.SetVertexSamplerState(1, Dx9::Samp::kMinFilter, Dx9::kTexfPoint);
         },
         [](SetterObjects&) { return Log{"SetSamplerState(258, 6, 1)"}; }},
        {"texture", none, [](GraphicDevice& g, SetterObjects& o) {
             g.SetTexture(5, o.tex);
             g.SetTexture(5, o.tex);
             g.UnbindTextures();
         },
         [](SetterObjects& o) { return Log{"SetTexture(5, " + Name(o.tex) + ")", "SetTexture(5, null)"}; }},
        {"shaders", none, [](GraphicDevice& g, SetterObjects& o) {
             g.SetVertexShader(o.vs);
             g.SetPixelShader(o.ps);
             g.SetVertexShader(o.vs);
             g.SetPixelShader(o.ps);
         },
         [](SetterObjects& o) { return Log{"SetVertexShader(" + Name(o.vs) + ")", "SetPixelShader(" + Name(o.ps) + ")"}; }},
        {"float constants, runs", none,
         [c4](GraphicDevice& g, SetterObjects&) {
             g.SetVertexShaderConstantsF(10, c4, 2);
             g.SetVertexShaderConstantsF(10, c4, 2);
             g.SetPixelShaderConstantsF(220, c4, 2);
         },
         [](SetterObjects&) { return Log{"SetVertexShaderConstantF(10, 2)", "SetPixelShaderConstantF(220, 2)"}; }},
        {"int and bool constants", none,
         [i4, b1](GraphicDevice& g, SetterObjects&) {
             g.SetVertexShaderConstantsI(15, i4, 1);
             g.SetPixelShaderConstantsI(0, i4, 1);
             g.SetVertexShaderConstantsB(15, b1, 1);
             g.SetPixelShaderConstantsB(15, b1, 2);  // leaves the file: ignored
         },
         [](SetterObjects&) {
             return Log{"SetVertexShaderConstantI(15, 1)", "SetPixelShaderConstantI(0, 1)",
                        "SetVertexShaderConstantB(15, 1)"};
         }},
        {"constant runs split at unchanged registers", none,
         [](GraphicDevice& g, SetterObjects&) {
             float ten[10 * 4] = {};
             ten[2 * 4] = 1.0f;
             ten[3 * 4] = 1.0f;
             ten[9 * 4] = 1.0f;
             g.SetPixelShaderConstantsF(0, ten, 10);
         },
         [](SetterObjects&) { return Log{"SetPixelShaderConstantF(2, 2)", "SetPixelShaderConstantF(9, 1)"}; }},
        {"matrices", none,
         [](GraphicDevice& g, SetterObjects&) {
             float m[2 * 16];
             for (uint32_t k = 0; k < 32; ++k)
                 m[k] = float(k);
             g.SetVertexMatrices(120, 2, m);
         },
         [](SetterObjects&) { return Log{"SetVertexShaderConstantF(120, 8)"}; }},
        {"sampler restore", [](GraphicDevice& g, SetterObjects&) { g.SetSamplerAddressModes(2, 3, 3, 1); },
         [](GraphicDevice& g, SetterObjects&) { g.RestoreSamplerDefaults(); },
         [](SetterObjects&) {
             return Log{"SetSamplerState(2, 1, 1)",  "SetSamplerState(2, 2, 1)",  "SetSamplerState(15, 5, 1)",
                        "SetSamplerState(15, 6, 1)", "SetSamplerState(15, 7, 0)", "SetSamplerState(8, 5, 1)",
                        "SetSamplerState(8, 6, 1)",  "SetSamplerState(8, 7, 0)",  "SetSamplerState(12, 1, 3)",
                        "SetSamplerState(12, 2, 3)", "SetSamplerState(12, 3, 3)", "SetSamplerState(7, 7, 0)",
                        "SetSamplerState(7, 1, 3)",  "SetSamplerState(7, 2, 3)",  "SetSamplerState(7, 3, 3)"};
         }},
        {"soft defaults", [](GraphicDevice& g, SetterObjects&) { g.SetRenderState(27, 1); },
         [](GraphicDevice& g, SetterObjects&) { g.ApplyDefaultStatesSoft(); },
         [](SetterObjects&) {
             Log want{"SetRenderState(27, 0)"};
             for (uint32_t s = 0; s < 16; ++s)
                 want.push_back("SetTexture(" + std::to_string(s) + ", null)");
             for (uint32_t s = 257; s <= 260; ++s)
                 want.push_back("SetTexture(" + std::to_string(s) + ", null)");
             want.insert(want.end(), {"SetVertexShader(null)", "SetPixelShader(null)",
                                      "SetVertexShaderConstantF(0, 256)", "SetVertexShaderConstantI(0, 16)",
                                      "SetVertexShaderConstantB(0, 16)", "SetPixelShaderConstantF(0, 224)",
                                      "SetPixelShaderConstantI(0, 16)", "SetPixelShaderConstantB(0, 16)"});
             return want;
         }},
        {"fast restore", [](GraphicDevice& g, SetterObjects&) { g.SetRenderState(22, 1); },
         [](GraphicDevice& g, SetterObjects&) {
             g.RestoreDefaultStates();
             g.SetRenderState(22, 3);
         },
         [](SetterObjects&) {
             return Log{"StateBlock::Apply(#3)",          "SetVertexShaderConstantF(0, 256)",
                        "SetVertexShaderConstantI(0, 16)", "SetVertexShaderConstantB(0, 16)",
                        "SetPixelShaderConstantF(0, 224)", "SetPixelShaderConstantI(0, 16)",
                        "SetPixelShaderConstantB(0, 16)"};
         }},
        {"draw is never cached", none,
         [](GraphicDevice& g, SetterObjects&) {
             g.DrawIndexedPrimitive(4, -2, 0, 12, 3, 4);
             g.DrawIndexedPrimitive(4, -2, 0, 12, 3, 4);
         },
         [](SetterObjects&) { return Log{"DrawIndexedPrimitive(4, -2, 0, 12, 3, 4)", "DrawIndexedPrimitive(4, -2, 0, 12, 3, 4)"}; }},
    };
}

TEST(GraphicDeviceSetters, ImmediateAndRecordedIssueTheSameCalls) {
    for (const SetterRow& row : SetterRows()) {
        for (bool recording : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (recording ? " (recorded)" : " (immediate)"));
            DeviceRig rig;
            SetterObjects objects(rig.device);
            row.before(*rig.wrapper, objects);
            rig.TakeLog();
            Log got;
            if (recording) {
                bool silent = false;
                got = rig.RecordAndReplay(*rig.wrapper, [&] { row.call(*rig.wrapper, objects); }, &silent);
                EXPECT_TRUE(silent);
            } else {
                row.call(*rig.wrapper, objects);
                got = rig.TakeLog();
            }
            EXPECT_EQ(got, row.expected(objects));
        }
    }
}

TEST(GraphicDeviceSetters, RecordingUpdatesTheShadowAtOnce) {
    DeviceRig rig;
    const Log replayed = rig.RecordAndReplay(*rig.wrapper, [&] {
        rig.wrapper->SetRenderState(22, 1);
        rig.wrapper->SetRenderState(22, 1);  // dropped: the shadow already says 1
        EXPECT_EQ(rig.wrapper->GetRenderStateShadow(22), 1u);
    });
    EXPECT_EQ(replayed, Log{"SetRenderState(22, 1)"});
    EXPECT_FALSE(rig.wrapper->IsRecording());
}

TEST(GraphicDeviceSetters, RecordingCopiesConstants) {
    DeviceRig rig;
    float source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    rig.wrapper->GetCommandBuffer().Reset();
    rig.wrapper->BeginRecording();
    rig.wrapper->SetPixelShaderConstantsF(4, source, 2);
    Graphic::CommandSpan span;
    rig.wrapper->EndRecording(span);
    for (float& f : source)
        f = -1.0f;
    rig.wrapper->Replay(span);
    float got[8] = {};
    rig.device->GetPixelShaderConstantF(4, got, 2);
    EXPECT_EQ(got[0], 1.0f);
    EXPECT_EQ(got[7], 8.0f);
}

int g_rangeAsserts = 0;
int32_t CountRangeAssert(const char*, const char*, const char*, uint32_t, void*) {
    ++g_rangeAsserts;
    return 0;
}

TEST(GraphicDeviceSetters, OutOfRangeIndicesAssertAndWriteNothing) {
    DeviceRig rig;
    Kestle::AssertHandler previous = Kestle::SetAssertHandler(CountRangeAssert);
    const bool enabled = Kestle::AreAssertsEnabled();
    Kestle::EnableAsserts(true);
    g_rangeAsserts = 0;
    rig.TakeLog();
    rig.wrapper->SetStreamSource(2, nullptr, 0, 4);
    rig.wrapper->SetRenderTarget(4, nullptr);
    rig.wrapper->SetTexture(16, nullptr);
    rig.wrapper->SetSamplerState(16, 1, 1);
    rig.wrapper->SetVertexSamplerState(4, 1, 1);
    rig.wrapper->SetRenderState(256, 1);
    Kestle::SetAssertHandler(previous);
    Kestle::EnableAsserts(enabled);
    EXPECT_EQ(g_rangeAsserts, 6);
    EXPECT_TRUE(rig.TakeLog().empty());
}

TEST(GraphicDeviceShadowQueries, FetchFillsTheShadowSoAnEqualSetIsDropped) {
    DeviceRig rig;
    Dx9::Surface* back = rig.wrapper->FetchRenderTarget(0);
    Dx9::Surface* depth = rig.wrapper->FetchDepthStencilSurface();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(depth, nullptr);
    rig.TakeLog();
    rig.wrapper->SetRenderTarget(0, back);
    rig.wrapper->SetDepthStencilSurface(depth);
    EXPECT_TRUE(rig.TakeLog().empty());
    back->Release();
    depth->Release();
}

TEST(GraphicDeviceCreation, HoldersCarryTheFirstReferenceAndCorrectedSizes) {
    Dx9::HeadlessProfile profile;
    profile.maxTextureSize = 128;
    DeviceRig rig(profile);
    Graphic::TextureHolder* t = rig.wrapper->CreateTexture(6, 500, 0, 0, Dx9::kFmtDxt1, Dx9::kPoolManaged);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetRefCount(), 1u);
    ASSERT_NE(t->Get(), nullptr);
    Dx9::SurfaceDesc desc{};
    t->Get()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.height, 128u);
    EXPECT_EQ(t->Get()->GetLevelCount(), 8u);
    // A failed creation gives a holder of null, which binds null.
    Graphic::VertexBufferHolder* empty = rig.wrapper->CreateVertexBuffer(0, 0, Dx9::kPoolManaged);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Graphic::HolderObject(empty), nullptr);
    EXPECT_EQ(Graphic::HolderObject<Graphic::VertexBufferHolder>(nullptr), nullptr);
    Graphic::SharedTextureReference* shared = Graphic::SharedTextureReference::Create(t->Get());
    t->AddRef();
    EXPECT_EQ(t->Release(), 1u);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_NE(shared->GetBaseTexture()->GetLevelCount(), 0u);  // still alive through the shared reference
    shared->Release();
    empty->Release();
    auto* cube = rig.wrapper->CreateCubeTexture(16, 1, 0, Dx9::kFmtA8R8G8B8, Dx9::kPoolManaged);
    auto* volume = rig.wrapper->CreateVolumeTexture(4, 4, 4, 1, 0, Dx9::kFmtA8R8G8B8, Dx9::kPoolManaged);
    EXPECT_NE(cube->Get(), nullptr);
    EXPECT_NE(volume->Get(), nullptr);
    cube->Release();
    volume->Release();
}

TEST(GraphicDeviceLifeCycle, ConstructionMakesDynamicBuffersAndDestructionReleasesTheDevice) {
    auto* factory = new Dx9::HeadlessFactory();
    Dx9::PresentParameters p = RigPresentParameters();
    Dx9::Device* d = nullptr;
    factory->CreateDevice(0, Dx9::kDevTypeHal, nullptr, 0, &p, &d);
    auto* device = static_cast<Dx9::HeadlessDevice*>(d);
    d->AddRef();  // an outstanding reference the destructor must not leave behind
    auto* wrapper = new GraphicDevice(d, nullptr, kRigCommandCapacity);
    ASSERT_NE(Graphic::HolderObject(wrapper->GetDynamicVertices()), nullptr);
    EXPECT_EQ(wrapper->GetDynamicVertices()->Get()->GetLength(), 655360u);
    EXPECT_EQ(wrapper->GetDynamicIndices()->Get()->GetLength(), 81920u);
    EXPECT_EQ(wrapper->GetDynamicIndices()->Get()->GetFormat(), Dx9::kFmtIndex16);
    EXPECT_EQ(device->GetLiveDefaultCount(), 3u);  // two buffers and the default state block
    delete wrapper;
    // The factory is released by the device: one reference left is ours.
    EXPECT_EQ(factory->Release(), 0u);
}

TEST(GraphicDeviceLifeCycle, FailedResetLeavesBuffersReleasedAndReturnsTheResult) {
    DeviceRig rig;
    rig.factory->ScriptResult(Dx9::ScriptedCall::kReset, Dx9::kErrDeviceLost);
    Dx9::PresentParameters p = RigPresentParameters();
    EXPECT_EQ(rig.wrapper->Reset(&p), Dx9::kErrDeviceLost);
    EXPECT_EQ(rig.wrapper->GetDynamicVertices(), nullptr);
    EXPECT_EQ(rig.wrapper->GetDefaultStateBlock(), nullptr);
    EXPECT_EQ(rig.device->GetLiveDefaultCount(), 0u);
    EXPECT_EQ(rig.wrapper->Reset(&p), Dx9::kOk);
    EXPECT_NE(rig.wrapper->GetDynamicVertices(), nullptr);
    EXPECT_NE(rig.wrapper->GetDefaultStateBlock(), nullptr);
}

// The fault: a worker whose device's block was released by a failed reset recorded an
// apply of a null block. Now the fast restore falls back to the forced form.
TEST(GraphicDeviceDefaultBlock, FastRestoreWithoutBlockFallsBackToTheForcedForm) {
    DeviceRig rig;
    GraphicDevice* worker = rig.NewWorker();
    rig.factory->ScriptResult(Dx9::ScriptedCall::kReset, Dx9::kErrDeviceLost);
    worker->ReleaseDynamicBuffers();
    EXPECT_NE(worker->GetDefaultStateBlock(), nullptr);  // a worker never releases the block
    Dx9::PresentParameters p = RigPresentParameters();
    ASSERT_EQ(rig.wrapper->Reset(&p), Dx9::kErrDeviceLost);
    ASSERT_EQ(worker->GetDefaultStateBlock(), nullptr);

    const Log fast = rig.RecordAndReplay(*worker, [&] { worker->RestoreDefaultStates(); });
    // A forced form run on a fresh worker, recorded the same way.
    DeviceRig other;
    GraphicDevice* reference = other.NewWorker();
    const Log forced = other.RecordAndReplay(*reference, [&] { reference->ApplyDefaultStates(true); });
    EXPECT_EQ(fast, forced);
    for (const std::string& line : fast)
        EXPECT_EQ(line.find("StateBlock::Apply"), std::string::npos);
    DeviceRig::DeleteWorker(reference);
    DeviceRig::DeleteWorker(worker);
}

TEST(GraphicDeviceDefaultBlock, EachDeviceAppliesItsOwnBlock) {
    DeviceRig first;
    DeviceRig second;
    GraphicDevice* w1 = first.NewWorker();
    GraphicDevice* w2 = second.NewWorker();
    EXPECT_NE(w1->GetDefaultStateBlock(), w2->GetDefaultStateBlock());
    EXPECT_EQ(w1->GetDefaultStateBlock(), first.wrapper->GetDefaultStateBlock());
    const std::string apply1 = "StateBlock::Apply(" + Name(first.wrapper->GetDefaultStateBlock()) + ")";
    const Log log1 = first.RecordAndReplay(*w1, [&] { w1->RestoreDefaultStates(); });
    const Log log2 = second.RecordAndReplay(*w2, [&] { w2->RestoreDefaultStates(); });
    ASSERT_FALSE(log1.empty());
    EXPECT_EQ(log1[0], apply1);
    EXPECT_EQ(log2[0], "StateBlock::Apply(" + Name(second.wrapper->GetDefaultStateBlock()) + ")");
    // The second device's state changed only through its own block.
    EXPECT_EQ(second.device->GetState().renderStates[22], 3u);
    DeviceRig::DeleteWorker(w1);
    DeviceRig::DeleteWorker(w2);
}

// Seeded random setter calls issued at once on one device and recorded then replayed on
// another end in identical device states.
TEST(GraphicDeviceReplay, RandomSettersImmediateEqualRecordedThenReplayed) {
    for (uint32_t seed : {1u, 7u, 1234u}) {
        SCOPED_TRACE(seed);
        DeviceRig a;
        DeviceRig b;
        SetterObjects oa(a.device);
        SetterObjects ob(b.device);
        auto run = [seed](GraphicDevice& g, SetterObjects& o) {
            std::mt19937 random(seed);
            auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
            Dx9::VertexBuffer* vbs[] = {nullptr, o.vb, o.vb2};
            Dx9::VertexDeclaration* decls[] = {nullptr, o.decl, o.decl2};
            for (int i = 0; i < 2000; ++i) {
                switch (pick(16)) {
                case 0:
                    g.SetRenderState(7 + pick(30), pick(4));
                    break;
                case 1:
                    g.SetSamplerState(pick(16), 1 + pick(13), pick(4));
                    break;
                case 2:
                    g.SetVertexSamplerState(pick(4), 1 + pick(13), pick(4));
                    break;
                case 3:
                    g.SetTexture(pick(16), pick(2) ? o.tex : nullptr);
                    break;
                case 4:
                    g.SetStreamSource(pick(2), vbs[pick(3)], 4 * pick(3), 4 * pick(4));
                    break;
                case 5:
                    g.SetIndices(pick(2) ? o.ib : nullptr);
                    break;
                case 6:
                    g.SetRenderTarget(1 + pick(3), pick(2) ? o.rt : nullptr);
                    break;
                case 7:
                    g.SetViewport(Dx9::Viewport{pick(4), pick(4), 8 + pick(4), 8, 0.0f, 1.0f});
                    break;
                case 8:
                    g.SetScissorRect(Dx9::Rect{int32_t(pick(4)), 0, 8, 8});
                    break;
                case 9:
                    g.SetVertexShader(pick(2) ? o.vs : nullptr);
                    g.SetPixelShader(pick(2) ? o.ps : nullptr);
                    break;
                case 10: {
                    float f[16 * 4];
                    for (float& x : f)
                        x = float(pick(3));
                    const uint32_t start = pick(260), count = 1 + pick(16);
                    if (pick(2))
                        g.SetVertexShaderConstantsF(start, f, count);
                    else
                        g.SetPixelShaderConstantsF(start, f, count);
                    break;
                }
                case 11: {
                    int32_t v[16 * 4];
                    for (int32_t& x : v)
                        x = int32_t(pick(2));
                    const uint32_t start = pick(18), count = 1 + pick(4);
                    switch (pick(4)) {
                    case 0:
                        g.SetVertexShaderConstantsI(start, v, count);
                        break;
                    case 1:
                        g.SetPixelShaderConstantsI(start, v, count);
                        break;
                    case 2:
                        g.SetVertexShaderConstantsB(start, v, count);
                        break;
                    default:
                        g.SetPixelShaderConstantsB(start, v, count);
                        break;
                    }
                    break;
                }
                case 12:
                    g.SetVertexDeclaration(decls[pick(3)]);
                    break;
                case 13:
                    g.RestoreSamplerDefaults();
                    break;
                case 14:
                    g.UnbindTextures();
                    break;
                default:
                    g.SetDepthStencilSurface(pick(2) ? o.ds : nullptr);
                    break;
                }
            }
        };
        run(*a.wrapper, oa);
        b.RecordAndReplay(*b.wrapper, [&] { run(*b.wrapper, ob); });
        EXPECT_TRUE(a.device->GetState() == b.device->GetState());
        EXPECT_EQ(b.wrapper->GetCommandBuffer().GetDroppedCount(), 0u);
    }
}

} // namespace
} // namespace GraphicTest
