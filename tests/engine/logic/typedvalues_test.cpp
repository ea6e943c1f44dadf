// Constants, curves and defaults, and the per-frame families: buffers,
// velocities and cumulative buffers.
#include "logictest.h"

#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/bufferoperators.h"
#include "engine/logic/typedvalues.h"
#include "engine/object/classfactory.h"
#include "graphic/fx/operatorkernel.h"

namespace {

class TypedValues : public LogicTest {
protected:
    template <typename T>
    T* Make() {
        auto* node = static_cast<T*>(Engine::CreateInstance<T>(0, nullptr));
        graph.AddOperator(node);
        return node;
    }
    void StartInstance() {
        instance.AddGraph(&graph);
        instance.Start();
    }
    MetaOperator graph;
    FXGraphInstance instance;
};

// An animated float node with an inline two-key curve (0, 0) and (2, 4).
Bytes AnimatedRecord(float offset, float scale, bool loop, uint32_t trackID, bool singleKey) {
    Bytes b;
    b.u8(BinaryStream::kTagInline).u32(0).u32(AnimatedFloatValue::kClassID);
    b.u8(BinaryStream::kTagInline).u32(0).u32(AnimTrackFloat::kClassID);
    if (singleKey)
        b.u32(1).f32(0.0f).f32(7.0f);
    else
        b.u32(2).f32(0.0f).f32(2.0f).f32(0.0f).f32(4.0f);
    b.f32(offset).f32(scale).u8(loop ? 1 : 0).u32(trackID);
    b.u32(0x400).u32(FloatOutput::kClassID);
    return b;
}

TEST_F(TypedValues, NewNodesHoldTheirDefaults) {
    auto* q = Make<ConstantQuaternionValue>();
    auto* v = Make<ConstantVectorValue>();
    auto* a = Make<AnimatedFloatValue>();
    ExpectVector(V4(q->Value.x, q->Value.y, q->Value.z, q->Value.w), V4(0, 0, 0, 1));
    ExpectVector(v->Value, V4(0, 0, 0, 0));
    EXPECT_EQ(a->TimeScale, 1.0f);
    EXPECT_EQ(a->TimeOffset, 0.0f);
    EXPECT_EQ(a->TrackID, 0xffffffffu);
    EXPECT_FALSE(a->Loop);
    EXPECT_EQ(q->Private, 1);
    EXPECT_EQ(q->Result.GetOwner(), q);
}

TEST_F(TypedValues, AnimatedValuesLoopClampAndNeverWrapANullCurve) {
    const struct {
        const char* name;
        float offset, scale;
        bool loop;
        bool singleKey;
        float time, expected;
    } cases[] = {
        {"inside", 0, 1, false, false, 1.0f, 2.0f},
        {"beyond without loop", 0, 1, false, false, 3.0f, 4.0f},
        {"beyond with loop", 0, 1, true, false, 3.0f, 2.0f},
        {"at the end is not wrapped", 0, 1, true, false, 2.0f, 4.0f},
        {"scaled and offset", 1, 2, false, false, 0.25f, 3.0f},
        {"duration 0 with loop", 0, 1, true, true, 5.0f, 7.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetaOperator loaded;
        ASSERT_TRUE(LoadGraph(&loaded, 1, AnimatedRecord(c.offset, c.scale, c.loop, 9, c.singleKey)));
        LoadedObjectMap::Get()->Clear();
        auto* node = static_cast<AnimatedFloatValue*>(loaded.GetOperatorAt(0));
        ASSERT_NE(node->AnimTrack, nullptr);
        FXGraphInstance run;
        run.AddGraph(&loaded);
        run.Start();
        run.SetTime(c.time);
        const float value = OperatorGraph::EvaluateFloat(&run, &node->Result);
        EXPECT_FALSE(std::isnan(value));
        EXPECT_FLOAT_EQ(value, c.expected);
    }
}

TEST_F(TypedValues, AnimatedCloneOwnsItsCurve) {
    MetaOperator loaded;
    ASSERT_TRUE(LoadGraph(&loaded, 1, AnimatedRecord(0, 1, false, 9, false)));
    auto* node = static_cast<AnimatedFloatValue*>(loaded.GetOperatorAt(0));
    auto* target = Make<AnimatedFloatValue>();
    auto* old = static_cast<AnimTrackFloat*>(Engine::CreateInstance<AnimTrackFloat>(0, nullptr));
    target->SetAnimTrack(old);
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    node->Clone(target);
    Engine::Initializer::PopContext();
    ASSERT_NE(target->AnimTrack, nullptr);
    EXPECT_NE(target->AnimTrack, node->AnimTrack);
    EXPECT_EQ(target->AnimTrack->GetKeyCount(), 2u);
    EXPECT_EQ(target->TrackID, 9u);
}

TEST_F(TypedValues, ConstantsAndDefaultsComeFromTheTables) {
    auto* constant = Make<ConstantFloatValue>();
    constant->ConstantID = 4;
    constant->Value = 2.5f;
    auto* fallback = Make<DefaultFloatValue>();
    fallback->DefaultID = 6;
    fallback->Value = 8.0f;
    auto* passing = Make<DefaultFloatValue>();
    passing->DefaultID = 7;
    passing->Input.Source = &constant->Result;
    StartInstance();
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &constant->Result), 2.5f);
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &fallback->Result), 8.0f);
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &passing->Result), 2.5f);
    instance.Constants().Clear();
    instance.Defaults().Clear();
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &constant->Result), 0.0f);
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &fallback->Result), 0.0f);
}

// Frame times: the buffer's input is the running time (an identity curve).
TEST_F(TypedValues, BuffersSampleOnTheirSchedule) {
    const struct {
        float delay, interval, dt;
        std::vector<int> sampledFrames;
    } cases[] = {
        {0.0f, 0.0f, 0.25f, {1}},
        // Samples 0.75, 1.125, 1.5 and 2.25 after the delay, remainder carried.
        {0.0f, 0.5f, 0.375f, {1, 2, 3, 4, 6, 7}},
        {1.0f, 0.0f, 0.25f, {1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        MetaOperator g;
        auto* time = static_cast<AnimatedFloatValue*>(Engine::CreateInstance<AnimatedFloatValue>(0, nullptr));
        auto* curve = static_cast<AnimTrackFloat*>(Engine::CreateInstance<AnimTrackFloat>(0, nullptr));
        curve->AddKey(0, V4(0));
        curve->AddKey(100, V4(100));
        time->SetAnimTrack(curve);
        time->TrackID = 1;
        auto* buffer = static_cast<FloatBuffer*>(Engine::CreateInstance<FloatBuffer>(0, nullptr));
        buffer->BufferID = 3;
        buffer->Delay = c.delay;
        buffer->Interval = c.interval;
        buffer->Input.Source = &time->Result;
        g.AddOperator(time);
        g.AddOperator(buffer);
        FXGraphInstance run;
        run.AddGraph(&g);
        run.Start();
        std::vector<int> sampled;
        float held = -1.0f;
        for (int frame = 1; frame <= 7; ++frame) {
            run.BeginFrame(c.dt);
            const float value = OperatorGraph::EvaluateFloat(&run, &buffer->Output);
            if (value != held)
                sampled.push_back(frame);
            held = value;
            run.EndFrame();
        }
        EXPECT_EQ(sampled, c.sampledFrames);
    }
}

TEST_F(TypedValues, VelocitiesOverTheFrameTime) {
    auto* source = Make<ConstantFloatValue>();
    source->ConstantID = 1;
    auto* velocity = Make<FloatVelocity>();
    velocity->VelocityID = 2;
    velocity->Input.Source = &source->Result;
    auto* integer = Make<ConstantIntegerValue>();
    integer->ConstantID = 3;
    auto* integerVelocity = Make<IntegerVelocity>();
    integerVelocity->VelocityID = 4;
    integerVelocity->Input.Source = &integer->Result;
    StartInstance();
    instance.Constants().Set(1, V4(1));
    instance.Constants().Set(3, OperatorKernel::FromWord(5));
    instance.BeginFrame(0.5f);
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &velocity->Velocity), 0.0f);
    EXPECT_EQ(OperatorGraph::EvaluateInteger(&instance, &integerVelocity->Velocity), 0u);
    instance.Constants().Set(1, V4(2));
    instance.Constants().Set(3, OperatorKernel::FromWord(4)); // a drop of one counts as 2^32 - 1
    instance.BeginFrame(0.5f);
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &velocity->Velocity), 2.0f);
    EXPECT_EQ(OperatorGraph::EvaluateInteger(&instance, &integerVelocity->Velocity), uint32_t(uint64_t(8589934590.0)));
    instance.Constants().Set(1, V4(5));
    instance.BeginFrame(0.0f);
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &velocity->Velocity), 0.0f);
}

TEST_F(TypedValues, CumulativeBuffersWrapAtTheirBounds) {
    auto* input = Make<ConstantFloatValue>();
    input->ConstantID = 1;
    input->Value = 0.4f;
    auto* maximum = Make<ConstantFloatValue>();
    maximum->ConstantID = 2;
    maximum->Value = 1.0f;
    auto* sum = Make<FloatCumulativeBuffer>();
    sum->CumulativeID = 5;
    sum->ResetMode = CumulativeBuffer::ResetToMin;
    sum->InputFloat.Source = &input->Result;
    sum->MaxFloat.Source = &maximum->Result;
    auto* toMax = Make<FloatCumulativeBuffer>();
    toMax->CumulativeID = 6;
    toMax->InputFloat.Source = &input->Result;
    toMax->MaxFloat.Source = &maximum->Result;
    StartInstance();
    const float expected[] = {0.0f, 0.4f, 0.8f, 0.0f, 0.4f};
    const uint32_t signal[] = {1, 0, 0, 1, 0};
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        instance.BeginFrame(0.1f);
        EXPECT_NEAR(OperatorGraph::EvaluateFloat(&instance, &sum->Result), expected[frame], 1e-6f);
        EXPECT_EQ(OperatorGraph::EvaluateInteger(&instance, &sum->ResetSignal), signal[frame]);
        if (frame == 0) {
            EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &toMax->Result), 1.0f);
            EXPECT_EQ(OperatorGraph::EvaluateInteger(&instance, &toMax->ResetSignal), 1u);
        }
        instance.EndFrame();
    }
}

TEST_F(TypedValues, VectorCumulativeBoundsIgnoreW) {
    auto* input = Make<ConstantVectorValue>();
    input->ConstantID = 1;
    input->Value = V4(0.25f, 0.25f, 0.25f, 10.0f);
    auto* maximum = Make<ConstantVectorValue>();
    maximum->ConstantID = 2;
    maximum->Value = V4(1, 1, 1, 1);
    auto* sum = Make<VectorCumulativeBuffer>();
    sum->CumulativeID = 3;
    sum->ResetMode = CumulativeBuffer::ResetToMin;
    sum->InputVector.Source = &input->Result;
    sum->MaxVector.Source = &maximum->Result;
    StartInstance();
    instance.BeginFrame(0.1f);
    OperatorGraph::EvaluateVector4(&instance, &sum->Result); // the start's reset
    instance.EndFrame();
    instance.BeginFrame(0.1f);
    OperatorGraph::EvaluateVector4(&instance, &sum->Result);
    instance.EndFrame();
    instance.BeginFrame(0.1f);
    ExpectVector(OperatorGraph::EvaluateVector4(&instance, &sum->Result), V4(0.5f, 0.5f, 0.5f, 20.0f));
}

} // namespace
