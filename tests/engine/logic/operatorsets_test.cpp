// Operator sets, custom operators and debug operators: loading, copying,
// detaching and destroying.
#include "logictest.h"

#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/debugoperators.h"
#include "engine/logic/typedvalues.h"
#include "engine/object/classfactory.h"

namespace {

class OperatorSets : public LogicTest {};

TEST_F(OperatorSets, NullEntriesLoadCopyDetachAndDestroy) {
    GraphBytes g;
    g.b.u8(BinaryStream::kTagNull);
    g.ConstantFloat(1, 2.0f);
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 2, g.b));
    EXPECT_EQ(graph.GetOperatorAt(0), nullptr);
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<MetaOperator*>(graph.Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_EQ(copy->GetOperatorCount(), 2u);
    EXPECT_EQ(copy->GetOperatorAt(0), nullptr);
    EXPECT_NE(copy->GetOperatorAt(1), graph.GetOperatorAt(1));
    copy->Detach();
    Object::Delete(copy);
}

TEST_F(OperatorSets, EmptySetReadsOnlyItsCount) {
    Bytes b;
    b.u32(0).u32(0xDEADBEEF);
    LogicReader reader(b.data);
    MetaOperator graph;
    graph.LoadBinary(&reader.stream);
    EXPECT_FALSE(reader.stream.Failed());
    EXPECT_EQ(graph.GetOperatorCount(), 0u);
    EXPECT_EQ(reader.stream.Remaining(), 4u);
}

TEST_F(OperatorSets, OwnedEntriesMustComeInline) {
    const struct {
        const char* name;
        Bytes entry;
    } cases[] = {
        {"by id", Bytes().u8(BinaryStream::kTagByID).u32(0x100)},
        {"not an operator", Bytes().u8(BinaryStream::kTagInline).u32(0).u32(AnimTrackFloat::kClassID).u32(0)},
        {"unknown class", Bytes().u8(BinaryStream::kTagInline).u32(0).u32(0x12345678)},
        {"negative count", Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MetaOperator graph;
        EXPECT_FALSE(LoadGraph(&graph, c.entry.data.empty() ? 0xFFFFFFFFu : 1, c.entry));
    }
}

TEST_F(OperatorSets, CloneIntoAFullTargetReplacesItsOperators) {
    MetaOperator source;
    source.AddOperator(static_cast<Operator*>(Engine::CreateInstance<OperatorFloatAdd>(0, nullptr)));
    MetaOperator target;
    for (int i = 0; i < 3; ++i)
        target.AddOperator(static_cast<Operator*>(Engine::CreateInstance<OperatorFloatSin>(0, nullptr)));
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    source.Clone(&target);
    Engine::Initializer::PopContext();
    ASSERT_EQ(target.GetOperatorCount(), 1u);
    EXPECT_EQ(target.GetOperatorAt(0)->GetClassID(), OperatorFloatAdd::kClassID);
}

// A custom operator whose definition holds one adder; its outputs name the
// adder's Result by id, its inputs the adder's A.
Bytes CustomRecord(bool withDefinition) {
    Bytes b;
    b.u8(BinaryStream::kTagInline).u32(0).u32(CustomOperator::kClassID);
    b.u32(1).u8(BinaryStream::kTagByID).u32(0x601); // Outputs
    b.u32(1).u8(BinaryStream::kTagByID).u32(0x600); // Inputs
    if (!withDefinition) {
        b.u8(BinaryStream::kTagNull);
        return b;
    }
    b.u8(BinaryStream::kTagInline).u32(0).u32(CustomOperatorDefinition::kClassID);
    b.u8(0).u32(0); // the embedded set: flag, no id
    b.u32(1);
    b.u8(BinaryStream::kTagInline).u32(0).u32(OperatorFloatAdd::kClassID);
    b.u32(0x600).u32(FloatInput::kClassID).u8(BinaryStream::kTagNull);
    b.u32(0).u32(FloatInput::kClassID).u8(BinaryStream::kTagNull);
    b.u32(0x601).u32(FloatOutput::kClassID);
    return b;
}

TEST_F(OperatorSets, CustomOperatorCopiesNameTheirOwnPins) {
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 1, CustomRecord(true)));
    LoadedObjectMap::Get()->Clear();
    auto* custom = static_cast<CustomOperator*>(graph.GetOperatorAt(0));
    ASSERT_NE(custom->DefinitionInstance, nullptr);
    auto* adder = static_cast<OperatorFloatAdd*>(custom->DefinitionInstance->Definition.GetOperatorAt(0));
    ASSERT_EQ(custom->Outputs.GetSize(), 1u);
    EXPECT_EQ(custom->Outputs[0], &adder->Result);
    EXPECT_EQ(custom->Inputs[0], &adder->A);

    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<CustomOperator*>(custom->Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy->DefinitionInstance, nullptr);
    auto* copiedAdder = static_cast<OperatorFloatAdd*>(copy->DefinitionInstance->Definition.GetOperatorAt(0));
    EXPECT_NE(copiedAdder, adder);
    EXPECT_EQ(copy->Outputs[0], &copiedAdder->Result);
    EXPECT_EQ(copy->Inputs[0], &copiedAdder->A);
    copy->Detach();
    Object::Delete(copy);
}

TEST_F(OperatorSets, CustomOperatorWithoutDefinitionKeepsTheSourcePins) {
    MetaOperator definitionHolder;
    ASSERT_TRUE(LoadGraph(&definitionHolder, 1, CustomRecord(true)));
    auto* withPins = static_cast<CustomOperator*>(definitionHolder.GetOperatorAt(0));
    CustomOperator bare;
    bare.Outputs.PushBack(withPins->Outputs[0]);
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<CustomOperator*>(bare.Clone(nullptr));
    Engine::Initializer::PopContext();
    EXPECT_EQ(copy->DefinitionInstance, nullptr);
    EXPECT_EQ(copy->Outputs[0], withPins->Outputs[0]);
    Object::Delete(copy);
}

TEST_F(OperatorSets, DebugOperatorsKeepTheirSwitchesAndNeverTheirValue) {
    FloatDebugOperator node;
    node.DisplayOption1 = node.DisplayOption2 = node.DisplayOption3 = true;
    node.SetDisplaySwitch(true);
    EXPECT_TRUE(node.DisplayOption2);
    node.SetDisplaySwitch(false);
    EXPECT_FALSE(node.DisplayOption1 || node.DisplayOption2 || node.DisplayOption3 || node.DisplaySwitch);

    Bytes b;
    b.u8(BinaryStream::kTagInline).u32(0).u32(FloatDebugOperator::kClassID);
    b.u8(0).u8(1).u8(1).u8(0).u8(1).u8(0); // Enable off, flag, switch, option 2
    b.u32(5).raw("watch", 6); // with its NUL
    b.u32(0).u32(FloatInput::kClassID).u8(BinaryStream::kTagNull);
    b.f32(9.0f).f32(-9.0f);
    MetaOperator graph;
    ASSERT_TRUE(LoadGraph(&graph, 1, b));
    auto* loaded = static_cast<FloatDebugOperator*>(graph.GetOperatorAt(0));
    EXPECT_FALSE(loaded->Enable);
    EXPECT_TRUE(loaded->DisplayFlag && loaded->DisplaySwitch && loaded->DisplayOption2);
    EXPECT_FALSE(loaded->DisplayOption1 || loaded->DisplayOption3);
    EXPECT_STREQ(loaded->DisplayName.CStr(), "watch");
    EXPECT_EQ(loaded->MaxValue, 9.0f);
    EXPECT_EQ(loaded->MinValue, -9.0f);
    loaded->Value = 42.0f;
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<FloatDebugOperator*>(loaded->Clone(nullptr));
    Engine::Initializer::PopContext();
    EXPECT_STREQ(copy->DisplayName.CStr(), "watch");
    EXPECT_TRUE(copy->DisplayOption2);
    EXPECT_FALSE(copy->Enable);
    EXPECT_EQ(copy->MinValue, -9.0f);
    EXPECT_NE(copy->Value, 42.0f);
    Object::Delete(copy);
}

} // namespace
