// Golden values of the arithmetic and conversion nodes, each case a graph
// loaded from bytes (constants feeding one operator) and evaluated directly,
// and the same operation run over registers.
#include "logictest.h"

#include "camera/cameraproxy.h"
#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/conversionoperators.h"
#include "engine/logic/diagramcode.h"
#include "engine/logic/typedvalues.h"
#include "graphic/camera.h"
#include "graphic/fx/operatorkernel.h"

#include <limits>
#include <optional>
#include <string>

namespace {

using OperatorKernel::FromWord;
using OperatorKernel::ToWord;

constexpr float kFamilyInf = std::numeric_limits<float>::infinity();

enum class EvalForms { Both, DirectOnly, RegisterOnly };

struct OpCase {
    std::string name;
    ClassID cls;
    std::vector<std::optional<zefVector4>> inputs; // nullopt: unconnected
    uint32_t output;
    zefVector4 expected;
    EvalForms forms = EvalForms::Both;
};

struct FamilyPin {
    uint32_t offset;
    ClassID cls;
    uint32_t type;
    bool input;
};

std::vector<FamilyPin> PinsOf(ClassID cls) {
    std::vector<FamilyPin> pins;
    const ClassDescriptor* d = ClassManager::FindClass(cls);
    for (uint32_t i = 0; d && i < d->propertyCount; ++i) {
        const PropertyDescriptor& p = d->properties[i];
        if (p.GetType() != kTypeObject)
            continue;
        const ClassDescriptor* pin = ClassManager::FindClass(p.valueClassID);
        const bool input = pin->IsKindOf(LinkableInput::GetStaticClassDescriptor());
        Object* probe = pin->create(0, nullptr);
        const uint32_t type = static_cast<Linkable*>(probe)->GetValueType();
        Object::Delete(probe);
        pins.push_back(FamilyPin{p.GetByteOffset(), p.valueClassID, type, input});
    }
    return pins;
}

class OperatorFamilies : public LogicTest {
protected:
    zefVector4 Direct(const OpCase& c) {
        GraphBytes g;
        const std::vector<FamilyPin> pins = PinsOf(c.cls);
        std::vector<uint32_t> sources;
        uint32_t count = 0;
        size_t next = 0;
        for (const FamilyPin& pin : pins) {
            if (!pin.input)
                continue;
            const std::optional<zefVector4> value = next < c.inputs.size() ? c.inputs[next] : std::nullopt;
            ++next;
            uint32_t id = 0;
            if (value) {
                const uint32_t constantID = 10 + count;
                switch (pin.type) {
                case LINKTYPE_FLOAT: id = g.ConstantFloat(constantID, value->x); break;
                case LINKTYPE_INTEGER: id = g.ConstantInteger(constantID, ToWord(*value)); break;
                case LINKTYPE_VECTOR: id = g.ConstantVector(constantID, value->x, value->y, value->z, value->w); break;
                default: id = g.ConstantQuaternion(constantID, value->x, value->y, value->z, value->w); break;
                }
                ++count;
            }
            sources.push_back(id);
        }
        g.Node(c.cls);
        size_t input = 0;
        for (const FamilyPin& pin : pins) {
            if (pin.input)
                g.Input(pin.cls, sources[input++]);
            else
                g.Output(pin.cls);
        }
        MetaOperator graph;
        EXPECT_TRUE(LoadGraph(&graph, count + 1, g.b));
        const Operator* op = graph.GetOperatorAt(graph.GetOperatorCount() - 1);
        uint32_t outputs = 0;
        const LinkableOutput* output = nullptr;
        for (const FamilyPin& pin : pins)
            if (!pin.input && outputs++ == c.output)
                output = reinterpret_cast<const LinkableOutput*>(reinterpret_cast<const uint8_t*>(op) + pin.offset);
        FXGraphInstance instance;
        instance.AddGraph(&graph);
        instance.Start();
        instance.BeginFrame(1.0f / 30.0f);
        return OperatorGraph::EvaluateOutput(&instance, output);
    }

    zefVector4 Registers(const OpCase& c) {
        DiagramCode code;
        code.FloatRegisterCount = code.IntegerRegisterCount = code.VectorRegisterCount = 8;
        code.QuaternionRegisterCount = 8;
        FXDiagramRegisters registers;
        registers.Resize(code);
        DiagramOperation op;
        op.OperatorClassID = c.cls;
        uint32_t used[6] = {};
        size_t next = 0;
        uint32_t outputs = 0;
        DiagramParameter result;
        for (const FamilyPin& pin : PinsOf(c.cls)) {
            DiagramParameter p;
            p.SetDataType(pin.type);
            if (pin.input) {
                const std::optional<zefVector4> value = next < c.inputs.size() ? c.inputs[next] : std::nullopt;
                ++next;
                p.SetAccessMode(DiagramParameter::ACCESSMODE_READ);
                if (value) {
                    p.SetIndex(used[pin.type]++);
                    registers.Write(p, *value);
                }
            } else {
                p.SetAccessMode(DiagramParameter::ACCESSMODE_WRITE);
                p.SetIndex(7 - outputs);
                if (outputs++ == c.output)
                    result = p;
            }
            op.Parameters.PushBack(p);
        }
        OperatorGraph::EvaluateVector(op, &registers);
        return registers.Read(result);
    }

    void Run(const std::vector<OpCase>& cases) {
        for (const OpCase& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.forms != EvalForms::RegisterOnly)
                ExpectVector(Direct(c), c.expected);
            if (c.forms != EvalForms::DirectOnly) {
                SCOPED_TRACE("register form");
                ExpectVector(Registers(c), c.expected);
            }
        }
    }
};

const std::nullopt_t kOpenInput = std::nullopt;

TEST_F(OperatorFamilies, ArithmeticGolden) {
    const zefVector4 a = V4(0, 0, 0, 0), b = V4(1, 0, 0, 0), c = V4(1, 1, 0, 0), d = V4(1, 1, 1, 0);
    const float h = std::sqrt(0.5f);
    Run({
        {"float add unlinked", OperatorFloatAdd::kClassID, {}, 0, V4(0)},
        {"quaternion mul unlinked", OperatorQuaternionMul::kClassID, {}, 0, V4(0, 0, 0, 1)},
        {"rotate unlinked", OperatorVectorRotate::kClassID, {}, 0, V4(0, 0, 0, 0)},
        {"float add", OperatorFloatAdd::kClassID, {V4(2.5f), V4(-1)}, 0, V4(1.5f)},
        {"vector add", OperatorVectorAdd::kClassID, {V4(1, 2, 3, 4), V4(10, 20, 30, 40)}, 0, V4(11, 22, 33, 44)},
        {"vector by float", OperatorVectorFloatMultiply::kClassID, {V4(1, 2, 3, 4), V4(2)}, 0, V4(2, 4, 6, 8)},
        {"div by zero", OperatorFloatDiv::kClassID, {V4(1), V4(0)}, 0, V4(2000)},
        {"div sign lost", OperatorFloatDiv::kClassID, {V4(1), V4(-0.0001f)}, 0, V4(2000)},
        {"invert zero", OperatorFloatInvert::kClassID, {V4(0)}, 0, V4(2000)},
        {"reciprocal zero", OperatorReciprocalFloat::kClassID, {V4(0)}, 0, V4(kFamilyInf)},
        {"reciprocal vector zero", OperatorReciprocalVector::kClassID, {V4(0, 0, 0, 0)}, 0, V4(2000, 2000, 2000, 0)},
        {"reciprocal vector one zero", OperatorReciprocalVector::kClassID, {V4(0, 1, 1, 1)}, 0, V4(kFamilyInf, 1, 1, 1)},
        {"frac is truncation", OperatorFracFloat::kClassID, {V4(-2.75f)}, 0, V4(-2)},
        {"truncate", OperatorTruncateFloat::kClassID, {V4(-2.75f)}, 0, V4(-2)},
        {"sign of zero", OperatorSignFloat::kClassID, {V4(0)}, 0, V4(1)},
        {"step equal", OperatorStepFloat::kClassID, {V4(3), V4(3)}, 0, V4(1)},
        {"clamp min above max", OperatorFloatClamp::kClassID, {V4(5), V4(1), V4(3)}, 0, V4(1)},
        {"modulo negative", OperatorModuloFloat::kClassID, {V4(-7), V4(3)}, 0, V4(-1)},
        {"normalize zero", OperatorNormalize::kClassID, {V4(0, 0, 0, 0)}, 0, V4(0, 0, 0, 0)},
        {"normalize", OperatorNormalize::kClassID, {V4(3, 0, 0, 4)}, 0, V4(0.6f, 0, 0, 0.8f)},
        {"points before", OperatorPointOnLines::kClassID, {V4(-1), a, b, c, d}, 0, a},
        {"points first", OperatorPointOnLines::kClassID, {V4(0.5f), a, b, c, d}, 0, V4(0.5f, 0, 0, 0)},
        {"points second", OperatorPointOnLines::kClassID, {V4(1.5f), a, b, c, d}, 0, V4(1, 0.5f, 0, 0)},
        {"points beyond", OperatorPointOnLines::kClassID, {V4(3), a, b, c, d}, 0, d},
        {"slerp past end", OperatorQuaternionSlerp::kClassID, {V4(2), V4(0, 0, 0, 2), V4(0, 0, 2 * h, 2 * h)}, 0,
         V4(0, 0, h, h)},
        {"slerp past end other side", OperatorQuaternionSlerp::kClassID,
         {V4(2), V4(0, 0, 0, 1), V4(0, 0, h, -h)}, 0, V4(0, 0, -h, h)},
        {"slerp before start", OperatorQuaternionSlerp::kClassID, {V4(-1), V4(0, 0, 0, 3), V4(0, 0, h, h)}, 0,
         V4(0, 0, 0, 1)},
        {"slerp same", OperatorQuaternionSlerp::kClassID, {V4(0.3f), V4(0, 0, h, h), V4(0, 0, h, h)}, 0,
         V4(0, 0, h, h)},
        {"slerp half", OperatorQuaternionSlerp::kClassID, {V4(0.5f), V4(0, 0, 0, 1), V4(0, 0, 1, 0)}, 0,
         V4(0, 0, h, h)},
        {"cross", OperatorCross::kClassID, {V4(1, 0, 0, 5), V4(0, 1, 0, 7)}, 0, V4(0, 0, 1, 0)},
        {"dot", OperatorDot::kClassID, {V4(1, 0, 0, 5), V4(0, 1, 0, 7)}, 0, V4(35)},
        {"distance", OperatorDistance::kClassID, {V4(1, 1, 1, 1), V4(2, 2, 2, 2)}, 0, V4(2)},
        {"blend", OperatorBlendFloats::kClassID, {V4(1), V4(3), V4(2)}, 0, V4(5)},
        {"rotate about z", OperatorVectorRotate::kClassID, {V4(0, 0, h, h), V4(1, 0, 0, 9)}, 0, V4(0, 1, 0, 0)},
        {"quaternion product", OperatorQuaternionMul::kClassID, {V4(0, 0, h, h), V4(0, 0, h, h)}, 0, V4(0, 0, 1, 0)},
        {"quaternion inverse", OperatorQuaternionInvert::kClassID, {V4(0, 0, 0, 2)}, 0, V4(0, 0, 0, 0.5f)},
        {"arc cos has no case", OperatorArcCosFloat::kClassID, {V4(1)}, 0, V4(0)},
        {"vector modulo", OperatorModuloVector::kClassID, {V4(7, -7, 1, 5), V4(3, 3, 0, 2)}, 0,
         V4(1, -1, std::fmod(1.0f, 0.0005f), 1)},
        {"exp direct", OperatorFloatExp::kClassID, {V4(-3), V4(1)}, 0, V4(-3), EvalForms::DirectOnly},
        {"exp registers", OperatorFloatExp::kClassID, {V4(-3), V4(1)}, 0, V4(3), EvalForms::RegisterOnly},
        {"exp above one", OperatorFloatExp::kClassID, {V4(-2), V4(3)}, 0, V4(-8)},
        {"root registers", OperatorFloatSquareRoot::kClassID, {V4(-4)}, 0, V4(2), EvalForms::RegisterOnly},
    });
}

TEST_F(OperatorFamilies, SquareRootOfNegativeIsNaNWhenDirect) {
    const zefVector4 r = Direct({"root", OperatorFloatSquareRoot::kClassID, {V4(-4)}, 0, V4(0)});
    EXPECT_TRUE(std::isnan(r.x));
}

TEST_F(OperatorFamilies, ConversionGolden) {
    const float s = std::sqrt(0.5f);
    Run({
        {"integer to float unsigned", IntegerToFloat::kClassID, {FromWord(0xffffffffu)}, 0, V4(4294967295.0f)},
        {"float to integer", FloatToInteger::kClassID, {V4(2.7f)}, 0, FromWord(2)},
        {"float to integer negative", FloatToInteger::kClassID, {V4(-2.7f)}, 0, FromWord(0xfffffffeu)},
        {"float to integer -1.5", FloatToInteger::kClassID, {V4(-1.5f)}, 0, FromWord(0xffffffffu)},
        {"vector to float w", VectorToFloat::kClassID, {V4(1, 2, 3, 4)}, 3, V4(4)},
        {"float to vector w open", FloatToVector::kClassID, {V4(1), V4(2), V4(3), kOpenInput}, 0, V4(1, 2, 3, 0)},
        {"euler of identity", QuaternionToEuler::kClassID, {V4(0, 0, 0, 1)}, 0, V4(0)},
        {"pitch of x quarter turn", QuaternionToEuler::kClassID, {V4(s, 0, 0, s)}, 1, V4(90)},
        {"euler zero", EulerToQuaternion::kClassID, {V4(0), V4(0), V4(0)}, 0, V4(0, 0, 0, 1)},
        {"euler yaw", EulerToQuaternion::kClassID, {V4(90), V4(0), V4(0)}, 0, V4(0, s, 0, s)},
        {"angle axis", AngleAxisToQuaternion::kClassID, {V4(0, 0, 1, 0), V4(90)}, 0, V4(0, 0, s, s)},
        {"angle axis zero axis", AngleAxisToQuaternion::kClassID, {V4(0, 0, 0, 0), V4(90)}, 0, V4(0, 0, 0, 1)},
        {"axis of identity", QuaternionToAngleAxis::kClassID, {V4(0, 0, 0, 1)}, 0, V4(1, 0, 0, 0)},
        {"angle of identity", QuaternionToAngleAxis::kClassID, {V4(0, 0, 0, 1)}, 1, V4(0)},
        {"angle of quarter", QuaternionToAngleAxis::kClassID, {V4(0, 0, s, s)}, 1, V4(90)},
        {"vectors equal", VectorsToQuaternion::kClassID, {V4(1, 0, 0), V4(2, 0, 0)}, 0, V4(0, 0, 0, 1)},
        {"vectors opposite", VectorsToQuaternion::kClassID, {V4(1, 0, 0), V4(-1, 0, 0)}, 0, V4(1, 0, 0, 0)},
        {"vectors zero", VectorsToQuaternion::kClassID, {V4(0, 0, 0), V4(1, 0, 0)}, 0, V4(0, 0, 0, 1)},
        {"vectors quarter", VectorsToQuaternion::kClassID, {V4(1, 0, 0), V4(0, 1, 0)}, 0, V4(0, 0, s, s)},
        {"no camera", WorldToScreen::kClassID, {V4(1, 2, 3, 1)}, 0, V4(0, 0, 0, 0)},
    });
}

TEST_F(OperatorFamilies, WorldToScreenThroughTheCamera) {
    CameraProxy proxy;
    Camera camera;
    proxy.SetCameraObject(&camera);
    // Identity: the point is its own projection.
    Run({{"centre right", WorldToScreen::kClassID, {V4(1, 1, 0.5f, 0)}, 0, V4(1, 0, 0.5f, 1)}});
    zefMatrix44 flat = *zefMatrix44::Identity();
    for (zefVector4& row : flat.row)
        row = V4(0, 0, 0, 0);
    camera.SetViewProjection(flat);
    Run({{"on the camera plane", WorldToScreen::kClassID, {V4(5, 6, 7, 0)}, 0, V4(0.5f, 0.5f, 0, 1)}});
    proxy.SetCameraObject(nullptr);
}

} // namespace
