// Pins, links, loading, copying and the guards of the direct evaluator.
#include "logictest.h"

#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/typedvalues.h"
#include "engine/object/classfactory.h"

namespace {

class LogicGraph : public LogicTest {};

// Two constants added, the sum doubled: (a + b) * 2.
GraphBytes SumTimesTwo(float a, float b) {
    GraphBytes g;
    const uint32_t ca = g.ConstantFloat(1, a);
    const uint32_t cb = g.ConstantFloat(2, b);
    const uint32_t two = g.ConstantFloat(3, 2.0f);
    g.Node(OperatorFloatAdd::kClassID).Input(FloatInput::kClassID, ca).Input(FloatInput::kClassID, cb);
    const uint32_t sum = g.Output(FloatOutput::kClassID);
    g.Node(OperatorFloatMul::kClassID).Input(FloatInput::kClassID, sum).Input(FloatInput::kClassID, two);
    g.Output(FloatOutput::kClassID);
    return g;
}

float EvaluateGraphFloat(const MetaOperator& graph, const FloatOutput* output) {
    FXGraphInstance instance;
    instance.AddGraph(&graph);
    instance.Start();
    instance.BeginFrame(0.1f);
    return OperatorGraph::EvaluateFloat(&instance, output);
}

TEST_F(LogicGraph, PinValueTypes) {
    struct {
        ClassID cls;
        uint32_t type;
    } const cases[] = {
        {Linkable::kClassID, 0},       {LinkableInput::kClassID, 0},      {LinkableOutput::kClassID, 0},
        {FloatInput::kClassID, 1},     {IntegerInput::kClassID, 2},       {VectorInput::kClassID, 3},
        {QuaternionInput::kClassID, 4}, {FloatOutput::kClassID, 1},       {IntegerOutput::kClassID, 2},
        {VectorOutput::kClassID, 3},   {QuaternionOutput::kClassID, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        Object* pin = ClassManager::FindClass(c.cls)->create(0, nullptr);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(static_cast<Linkable*>(pin)->GetValueType(), c.type);
        Object::Delete(pin);
    }
    EXPECT_EQ(ClassManager::FindClassByAlias(Operator::kAliasID), Operator::GetStaticClassDescriptor());
    EXPECT_EQ(ClassManager::FindClassByAlias(ConstantFloatValue::kAliasID),
              ConstantFloatValue::GetStaticClassDescriptor());
}

TEST_F(LogicGraph, NodesStoredUnderAnAliasLoadAsTheirClass) {
    GraphBytes g;
    g.b.u8(BinaryStream::kTagInline).u32(0).u32(ConstantVectorValue::kAliasID);
    g.b.u32(5).u8(0);
    g.Output(VectorOutput::kClassID);
    Vec(g.b, 1, 2, 3, 4);
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 1, g.b));
    auto* node = static_cast<ConstantVectorValue*>(graph.GetOperatorAt(0));
    EXPECT_EQ(node->GetClassID(), ConstantVectorValue::kClassID);
    EXPECT_EQ(node->ConstantID, 5u);
    EXPECT_EQ(node->Private, 0);
    ExpectVector(node->Value, V4(1, 2, 3, 4));
}

TEST_F(LogicGraph, LoadedGraphEvaluatesOverATableOfInputs) {
    const struct {
        float a, b, expected;
    } cases[] = {{1, 2, 6}, {-1.5f, 0.5f, -2}, {0, 0, 0}, {1e3f, 1e3f, 4e3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a);
        MetaOperator graph;
        ASSERT_TRUE(LoadGraph(&graph, 5, SumTimesTwo(c.a, c.b).b));
        auto* mul = static_cast<OperatorFloatMul*>(graph.GetOperatorAt(4));
        EXPECT_EQ(mul->Result.GetOwner(), mul);
        EXPECT_FLOAT_EQ(EvaluateGraphFloat(graph, &mul->Result), c.expected);
    }
}

TEST_F(LogicGraph, ForwardLinksResolveAfterTheLoad) {
    GraphBytes g;
    // The operator names outputs read after it: its links wait in the queue.
    g.Node(OperatorFloatSub::kClassID).Input(FloatInput::kClassID, 0x200).Input(FloatInput::kClassID, 0x201);
    g.Output(FloatOutput::kClassID);
    g.nextID = 0x200;
    g.ConstantFloat(1, 10.0f);
    g.ConstantFloat(2, 4.0f);
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 3, g.b));
    auto* sub = static_cast<OperatorFloatSub*>(graph.GetOperatorAt(0));
    EXPECT_EQ(EvaluateGraphFloat(graph, &sub->Result), 6.0f);
}

TEST_F(LogicGraph, MistypedAndForeignLinksReadTheDefault) {
    GraphBytes g;
    const uint32_t integer = g.ConstantInteger(1, 7);
    const uint32_t b = g.ConstantFloat(2, 2.0f);
    // A float input linked to an integer output, and one linked to the id of a
    // node (not a pin at all).
    g.Node(OperatorFloatAdd::kClassID).Input(FloatInput::kClassID, integer).Input(FloatInput::kClassID, b);
    g.Output(FloatOutput::kClassID);
    g.b.u8(BinaryStream::kTagInline).u32(0x900).u32(OperatorFloatNegate::kClassID);
    g.Input(FloatInput::kClassID, 0x900);
    g.Output(FloatOutput::kClassID);
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 4, g.b));
    FXGraphInstance instance;
    instance.AddGraph(&graph);
    instance.Start();
    instance.BeginFrame(0.1f);
    auto* add = static_cast<OperatorFloatAdd*>(graph.GetOperatorAt(2));
    auto* negate = static_cast<OperatorFloatNegate*>(graph.GetOperatorAt(3));
    EXPECT_EQ(static_cast<const void*>(negate->Value.Source), static_cast<const void*>(negate));
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &add->Result), 2.0f);
    EXPECT_EQ(OperatorGraph::EvaluateFloat(&instance, &negate->Result), 0.0f);
    EXPECT_EQ(instance.GetRefusedLinkCount(), 2u);
}

TEST_F(LogicGraph, CyclesEndInTheNeutralValue) {
    GraphBytes g;
    // Two adders feeding each other through forward links.
    g.Node(OperatorFloatAdd::kClassID).Input(FloatInput::kClassID, 0x301).Input(FloatInput::kClassID, 0x301);
    g.nextID = 0x300;
    g.Output(FloatOutput::kClassID);
    g.Node(OperatorFloatAdd::kClassID).Input(FloatInput::kClassID, 0x300).Input(FloatInput::kClassID, 0x300);
    g.Output(FloatOutput::kClassID);
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 2, g.b));
    auto* add = static_cast<OperatorFloatAdd*>(graph.GetOperatorAt(0));
    EXPECT_EQ(EvaluateGraphFloat(graph, &add->Result), 0.0f);
}

TEST_F(LogicGraph, EveryPrefixOfAGraphFailsCleanly) {
    Bytes all;
    all.u32(5).append(SumTimesTwo(1, 2).b);
    for (size_t n = 0; n < all.data.size(); ++n) {
        SCOPED_TRACE(n);
        LogicReader reader(std::vector<uint8_t>(all.data.begin(), all.data.begin() + long(n)));
        MetaOperator graph;
        graph.LoadBinary(&reader.stream);
        EXPECT_TRUE(reader.stream.Failed());
        LoadedObjectMap::Get()->Clear();
    }
}

TEST_F(LogicGraph, CloneKeepsLinksInsideTheCopy) {
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 5, SumTimesTwo(3, 4).b));
    LoadedObjectMap::Get()->Clear();
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<MetaOperator*>(graph.Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetOperatorCount(), 5u);
    auto* add = static_cast<OperatorFloatAdd*>(copy->GetOperatorAt(3));
    auto* mul = static_cast<OperatorFloatMul*>(copy->GetOperatorAt(4));
    EXPECT_EQ(mul->A.Source, &add->Result);
    EXPECT_EQ(add->Result.GetOwner(), add);
    EXPECT_EQ(mul->Result.GetOwner(), mul);
    EXPECT_EQ(EvaluateGraphFloat(*copy, &mul->Result), 14.0f);

    // A node copied alone stays linked to what the original names.
    auto* original = static_cast<OperatorFloatMul*>(graph.GetOperatorAt(4));
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* alone = static_cast<OperatorFloatMul*>(original->Clone(nullptr));
    Engine::Initializer::PopContext();
    EXPECT_EQ(alone->A.Source, original->A.Source);
    EXPECT_EQ(alone->Result.GetOwner(), alone);
    Object::Delete(alone);
    Object::Delete(copy);
}

} // namespace
