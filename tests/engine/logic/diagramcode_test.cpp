// Diagram code: the byte form, the register rule, copies, resets and the
// register evaluator over a loaded code.
#include "logictest.h"

#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/diagramcode.h"
#include "engine/logic/typedvalues.h"
#include "engine/object/classfactory.h"

namespace {

// A texture selector stand-in: counts its detaches and destructions.
class TextureProbe : public ManagedObject {
    KV_REFLECTED_CLASS(TextureProbe)

public:
    ~TextureProbe() override { ++destroyed; }
    void Detach() override {
        ++detached;
        ManagedObject::Detach();
    }
    Object* Clone(Object* destination) const override {
        auto* copy = destination ? destination : Engine::CreateInstance<TextureProbe>(0, nullptr);
        ManagedObject::Clone(copy);
        return copy;
    }
    static inline int detached = 0;
    static inline int destroyed = 0;
};
constinit ClassDescriptor TextureProbe::s_classDescriptor =
    Engine::DescribeClass<TextureProbe>("TextureProbe", ManagedObject::kClassID);
void TextureProbe::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

struct DiagramParamSpec {
    uint8_t index;
    uint32_t type;
    uint32_t access;
    uint32_t property;
    uint32_t link = 0; // object id, 0 = null
    uint8_t arraySize = 0;
};

void WriteDiagramParam(Bytes& b, const DiagramParamSpec& p) {
    b.u32(0).u32(DiagramParameter::kClassID);
    b.u8(p.index).u32(p.type).u32(p.access).u8(0).u8(p.arraySize).u8(0).u32(p.property);
    if (p.link)
        b.u8(BinaryStream::kTagByID).u32(p.link);
    else
        b.u8(BinaryStream::kTagNull);
}

void WriteDiagramOperation(Bytes& b, ClassID cls, const std::vector<DiagramParamSpec>& params, uint32_t op) {
    b.u32(0).u32(DiagramOperation::kClassID);
    b.u32(cls).u32(uint32_t(params.size()));
    for (const DiagramParamSpec& p : params)
        WriteDiagramParam(b, p);
    b.u8(1);
    if (op)
        b.u8(BinaryStream::kTagLoadedID).u32(op);
    else
        b.u8(BinaryStream::kTagNull);
}

constexpr uint32_t kDiagramRead = DiagramParameter::ACCESSMODE_READ;
constexpr uint32_t kDiagramWrite = DiagramParameter::ACCESSMODE_WRITE;
constexpr uint32_t kDiagramConstantID = Crc32::HashStringConst("ConstantID");

class DiagramCodeTest : public LogicTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::ObjectModel::StartUp());
        RegisterAnimTrackValueClasses();
        RegisterLogicClasses();
        TextureProbe::RegisterClass();
        ClassManager::Validate();
        LoadedObjectMap::Create();
        constant = static_cast<ConstantFloatValue*>(Engine::CreateInstance<ConstantFloatValue>(0, nullptr));
        constant->ConstantID = 5;
        constant->Value = 1.5f;
        add = static_cast<OperatorFloatAdd*>(Engine::CreateInstance<OperatorFloatAdd>(0, nullptr));
        graph.AddOperator(constant);
        graph.AddOperator(add);
        EnterNodes();
    }
    void EnterNodes() {
        LoadedObjectMap::Get()->Enter(0x50, constant);
        LoadedObjectMap::Get()->Enter(0x51, add);
        LoadedObjectMap::Get()->Enter(0x52, &add->Result);
        LoadedObjectMap::Get()->Enter(0x53, &constant->Result);
    }

    // The constant into float register 0, then register 0 plus itself into 1.
    struct Shape {
        uint8_t addIndex = 0;
        uint8_t idIndex = 0;
        uint32_t addType = LINKTYPE_FLOAT;
        uint8_t counts[5] = {2, 0, 0, 0, 0};
        uint32_t textures = 0;
        uint8_t arraySize = 0;
    };
    Bytes Code(const Shape& s) {
        Bytes b;
        b.u32(0).u32(DiagramCode::kClassID).u32(2);
        WriteDiagramOperation(b, ConstantFloatValue::kClassID,
                       {{s.idIndex, LINKTYPE_INTEGER, kDiagramRead, kDiagramConstantID},
                        {0, LINKTYPE_FLOAT, kDiagramWrite, Crc32::HashStringConst("Result"), 0x53, s.arraySize}},
                       0x50);
        WriteDiagramOperation(b, OperatorFloatAdd::kClassID,
                       {{s.addIndex, s.addType, kDiagramRead, Crc32::HashStringConst("A"), 0},
                        {0, LINKTYPE_FLOAT, kDiagramRead, Crc32::HashStringConst("B"), 0},
                        {1, LINKTYPE_FLOAT, kDiagramWrite, Crc32::HashStringConst("Result"), 0x52}},
                       0x51);
        b.u32(1).f32(0.25f);          // floats
        b.u32(1).u32(5);              // integers: the constant's id
        b.u32(0);                     // vectors
        b.u32(0);                     // quaternions
        b.u32(s.textures);            // texture selectors
        for (uint32_t i = 0; i < s.textures; ++i)
            b.u8(BinaryStream::kTagInline).u32(0).u32(TextureProbe::kClassID);
        b.raw(s.counts, 5);
        return b;
    }
    bool Load(DiagramCode* code, const Bytes& bytes) {
        LogicReader reader(bytes.data);
        reader.stream.ReadTypedObject(&DiagramCode::LoadBody, code);
        reader.context.ResolveLinks();
        return !reader.stream.Failed() && reader.stream.Remaining() == 0;
    }
    float Run(const DiagramCode& code) {
        FXGraphInstance instance;
        instance.AddGraph(&graph);
        instance.Start();
        FXDiagramRegisters registers;
        registers.Resize(code);
        return OperatorGraph::RunDiagram(&instance, code, &registers, &add->Result, LINKTYPE_FLOAT).x;
    }

    MetaOperator graph;
    ConstantFloatValue* constant = nullptr;
    OperatorFloatAdd* add = nullptr;
};

TEST_F(DiagramCodeTest, NewParameterDefaults) {
    DiagramParameter p;
    EXPECT_EQ(p.GetIndex(), 255u);
    EXPECT_EQ(p.GetDataType(), 0u);
    EXPECT_EQ(p.GetAccessMode(), 1u);
    EXPECT_FALSE(p.IsArray());
    EXPECT_EQ(p.GetArraySize(), 0u);
}

TEST_F(DiagramCodeTest, GoldenDiagramOverATableOfConstants) {
    Shape shape;
    shape.arraySize = 70;
    DiagramCode code;
    ASSERT_TRUE(Load(&code, Code(shape)));
    ASSERT_EQ(code.Operations.GetSize(), 2u);
    EXPECT_EQ(code.Operations[0].Parameters[1].GetArraySize(), 6u); // 70 & 63
    EXPECT_EQ(code.Operations[0].Parameters[1].Link, &constant->Result);
    EXPECT_EQ(code.Operations[1].Op, add);
    EXPECT_EQ(code.FloatRegisterCount, 2);
    for (float value : {1.5f, -2.0f, 0.0f, 1e6f}) {
        SCOPED_TRACE(value);
        constant->Value = value;
        EXPECT_EQ(Run(code), 2 * value);
    }
    // A pin no operation owns reads the neutral value of its type.
    FXGraphInstance instance;
    FXDiagramRegisters registers;
    registers.Resize(code);
    QuaternionOutput stray;
    ExpectVector(OperatorGraph::RunDiagram(&instance, code, &registers, &stray, LINKTYPE_QUATERNION), V4(0, 0, 0, 1));
}

TEST_F(DiagramCodeTest, IndexesBeyondTheirFilesFailTheLoad) {
    struct Case {
        const char* name;
        Shape shape;
        bool loads;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change, bool loads) {
        Shape s;
        change(s);
        cases.push_back({name, s, loads});
    };
    add("float one past", [](Shape& s) { s.addIndex = 2; }, false);
    add("float last", [](Shape& s) { s.addIndex = 1; }, true);
    add("integer table one past", [](Shape& s) { s.idIndex = 1; }, false);
    add("vector file empty", [](Shape& s) { s.addType = LINKTYPE_VECTOR; }, false);
    add("vector one past", [](Shape& s) { s.addType = LINKTYPE_VECTOR; s.counts[2] = 0; s.addIndex = 0; }, false);
    add("vector in range", [](Shape& s) { s.addType = LINKTYPE_VECTOR; s.counts[2] = 1; }, true);
    add("quaternion one past", [](Shape& s) { s.addType = LINKTYPE_QUATERNION; s.counts[3] = 3; s.addIndex = 3; }, false);
    add("integer one past", [](Shape& s) { s.addType = LINKTYPE_INTEGER; s.counts[1] = 1; s.addIndex = 1; }, false);
    add("texture one past", [](Shape& s) { s.addType = LINKTYPE_TEXTURE; s.counts[4] = 4; s.addIndex = 4; }, false);
    add("no file", [](Shape& s) { s.addType = LINKTYPE_INVALID; }, false);
    add("no register 253", [](Shape& s) { s.addIndex = 253; s.addType = LINKTYPE_INVALID; }, true);
    add("no register 255", [](Shape& s) { s.addIndex = 255; }, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagramCode code;
        ASSERT_TRUE(Load(&code, Code(Shape())));
        EXPECT_EQ(Load(&code, Code(c.shape)), c.loads);
        // A refused record leaves the code as it was.
        ASSERT_EQ(code.Operations.GetSize(), 2u);
        EXPECT_EQ(code.Operations[1].Parameters[0].GetIndex(), c.loads ? c.shape.addIndex : 0u);
        EXPECT_EQ(code.IntegerTable.GetSize(), 1u);
    }
}

TEST_F(DiagramCodeTest, EveryPrefixFailsCleanly) {
    Shape shape;
    shape.textures = 1;
    const Bytes full = Code(shape);
    for (size_t n = 0; n < full.data.size(); ++n) {
        SCOPED_TRACE(n);
        Bytes prefix;
        prefix.data.assign(full.data.begin(), full.data.begin() + long(n));
        DiagramCode code;
        LogicReader reader(prefix.data);
        reader.stream.ReadTypedObject(&DiagramCode::LoadBody, &code);
        EXPECT_TRUE(reader.stream.Failed());
        EXPECT_EQ(reader.context.loadedLinks.GetSize() + reader.context.objectLinks.GetSize(), 0u);
        EXPECT_EQ(code.Operations.GetSize(), 0u);
        LoadedObjectMap::Get()->Clear();
        EnterNodes();
    }
}

TEST_F(DiagramCodeTest, ACopyWithABadIndexReadsNeutral) {
    DiagramCode code;
    ASSERT_TRUE(Load(&code, Code(Shape())));
    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<DiagramCode*>(DiagramCode::Clone(&code, nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Operations[1].Op, add);
    EXPECT_EQ(Run(*copy), 3.0f);
    copy->Operations[1].Parameters[0].SetIndex(200); // A: beyond the two registers
    EXPECT_EQ(Run(*copy), 1.5f);
    copy->Operations[1].Parameters[2].SetIndex(201); // the result is written nowhere
    EXPECT_EQ(Run(*copy), 0.0f);
    copy->~DiagramCode();
    System::Memory::FreeObjectStorageAuto(copy);
}

TEST_F(DiagramCodeTest, ResetDetachesAndDeletesTextureSelectors) {
    Shape shape;
    shape.textures = 2;
    DiagramCode code;
    ASSERT_TRUE(Load(&code, Code(shape)));
    ASSERT_EQ(code.TextureTable.GetSize(), 2u);
    TextureProbe::detached = TextureProbe::destroyed = 0;
    code.Reset();
    EXPECT_EQ(TextureProbe::detached, 2);
    EXPECT_EQ(TextureProbe::destroyed, 2);
    EXPECT_EQ(code.TextureTable.GetSize(), 0u);
    EXPECT_EQ(code.Operations.GetSize(), 0u);
    EXPECT_EQ(code.FloatRegisterCount + code.IntegerRegisterCount + code.TextureRegisterCount, 0);
}

TEST_F(DiagramCodeTest, FindParameterTakesTheFirstOfASharedPin) {
    DiagramOperation op;
    DiagramParameter p;
    p.Link = &add->A;
    p.SetIndex(1);
    op.Parameters.PushBack(p);
    p.SetIndex(2);
    op.Parameters.PushBack(p);
    ASSERT_NE(op.FindParameter(&add->A), nullptr);
    EXPECT_EQ(op.FindParameter(&add->A)->GetIndex(), 1u);
    EXPECT_EQ(op.FindParameter(&add->B), nullptr);
}

} // namespace
