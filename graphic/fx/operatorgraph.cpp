#include "graphic/fx/operatorgraph.h"

#include "camera/cameraproxy.h"
#include "engine/logic/bufferoperators.h"
#include "engine/logic/conversionoperators.h"
#include "engine/logic/diagramcode.h"
#include "engine/logic/metaoperator.h"
#include "engine/logic/typedvalues.h"
#include "engine/object/classmanager.h"
#include "graphic/camera.h"
#include "graphic/fx/operatorkernel.h"
#include "kestle/thread/debugoutput.h"

#include <cmath>

namespace {

using OperatorKernel::FromWord;
using OperatorKernel::ToWord;

// Pins and outputs a node class can have at most.
constexpr uint32_t kMaxPins = 8;

struct PinKind {
    ClassID classID;
    uint32_t type;
    bool input;
};
constexpr PinKind kPinKinds[] = {
    {FloatInput::kClassID, LINKTYPE_FLOAT, true},          {IntegerInput::kClassID, LINKTYPE_INTEGER, true},
    {VectorInput::kClassID, LINKTYPE_VECTOR, true},        {QuaternionInput::kClassID, LINKTYPE_QUATERNION, true},
    {FloatOutput::kClassID, LINKTYPE_FLOAT, false},        {IntegerOutput::kClassID, LINKTYPE_INTEGER, false},
    {VectorOutput::kClassID, LINKTYPE_VECTOR, false},      {QuaternionOutput::kClassID, LINKTYPE_QUATERNION, false},
};

template <typename T>
const T* AsNode(const Operator* op) {
    return static_cast<const T*>(op);
}

bool IsNodeKind(const Operator* op, const ClassDescriptor* base) { return op->GetClassDescriptor()->IsKindOf(base); }

const LinkableOutput* InputSourceOf(const LinkableInput* input, uint32_t type) {
    switch (type) {
    case LINKTYPE_FLOAT:
        return static_cast<const FloatInput*>(input)->Source;
    case LINKTYPE_INTEGER:
        return static_cast<const IntegerInput*>(input)->Source;
    case LINKTYPE_VECTOR:
        return static_cast<const VectorInput*>(input)->Source;
    case LINKTYPE_QUATERNION:
        return static_cast<const QuaternionInput*>(input)->Source;
    default:
        return nullptr;
    }
}

zefVector4 ConstantValueOf(const Operator* op) {
    switch (op->GetClassID()) {
    case ConstantFloatValue::kClassID:
        return zefVector4::Set(AsNode<ConstantFloatValue>(op)->Value, 0.0f, 0.0f, 0.0f);
    case ConstantIntegerValue::kClassID:
        return FromWord(AsNode<ConstantIntegerValue>(op)->Value);
    case ConstantVectorValue::kClassID:
        return AsNode<ConstantVectorValue>(op)->Value;
    case ConstantQuaternionValue::kClassID: {
        const zefQuaternion& q = AsNode<ConstantQuaternionValue>(op)->Value;
        return zefVector4::Set(q.x, q.y, q.z, q.w);
    }
    default:
        return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

zefVector4 DefaultValueOf(const Operator* op) {
    switch (op->GetClassID()) {
    case DefaultFloatValue::kClassID:
        return zefVector4::Set(AsNode<DefaultFloatValue>(op)->Value, 0.0f, 0.0f, 0.0f);
    case DefaultIntegerValue::kClassID:
        return FromWord(AsNode<DefaultIntegerValue>(op)->Value);
    case DefaultVectorValue::kClassID:
        return AsNode<DefaultVectorValue>(op)->Value;
    case DefaultQuaternionValue::kClassID: {
        const zefQuaternion& q = AsNode<DefaultQuaternionValue>(op)->Value;
        return zefVector4::Set(q.x, q.y, q.z, q.w);
    }
    default:
        return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

zefQuaternion RegisterToQuaternion(const zefVector4& v) { return zefQuaternion::Set(v.x, v.y, v.z, v.w); }

// The id operand's value from the integer table; false when it has none.
bool FindOperationID(const DiagramCode& code, const DiagramOperation& op, uint32_t* id) {
    for (const DiagramParameter& p : op.Parameters) {
        if (!DiagramCode::IsIDProperty(p.PropertyID))
            continue;
        const uint32_t index = p.GetIndex();
        if (index >= code.IntegerTable.GetSize())
            return false;
        *id = code.IntegerTable[index];
        return true;
    }
    return false;
}

struct DiagramOperands {
    const DiagramParameter* reads[kMaxPins];
    const DiagramParameter* writes[kMaxPins];
    uint32_t readCount = 0;
    uint32_t writeCount = 0;
};

DiagramOperands SplitOperands(const DiagramOperation& op, bool skipIDs) {
    DiagramOperands o;
    for (const DiagramParameter& p : op.Parameters) {
        if (skipIDs && DiagramCode::IsIDProperty(p.PropertyID))
            continue;
        if (p.GetAccessMode() == DiagramParameter::ACCESSMODE_READ && o.readCount < kMaxPins)
            o.reads[o.readCount++] = &p;
        else if (p.GetAccessMode() == DiagramParameter::ACCESSMODE_WRITE && o.writeCount < kMaxPins)
            o.writes[o.writeCount++] = &p;
    }
    return o;
}

} // namespace

// FXGraphInstance

const FXGraphInstance::PinLayout& FXGraphInstance::GetLayout(const ClassDescriptor* descriptor) {
    auto it = m_layouts.find(descriptor);
    if (it != m_layouts.end())
        return it->second;
    PinLayout layout;
    for (uint32_t i = 0; i < descriptor->propertyCount; ++i) {
        const PropertyDescriptor& p = descriptor->properties[i];
        if (p.GetType() != kTypeObject)
            continue;
        for (const PinKind& kind : kPinKinds)
            if (kind.classID == p.valueClassID)
                layout.pins.push_back(PinSlot{p.GetByteOffset(), kind.type, kind.input});
    }
    return m_layouts.emplace(descriptor, static_cast<PinLayout&&>(layout)).first->second;
}

uint32_t FXGraphInstance::GetKnownOutputType(const LinkableOutput* output) const {
    auto it = m_outputs.find(output);
    return it == m_outputs.end() ? 0 : it->second;
}

void FXGraphInstance::NoteRefusedLink() {
    if (m_refusedLinks++ == 0)
        Kestle::Print(2, "effect graph: an input linked to an output of another type or graph reads its default\n");
}

void FXGraphInstance::AddGraph(const MetaOperator* graph) {
    if (!graph || m_depth >= kMaxDepth)
        return;
    ++m_depth;
    for (uint32_t i = 0; i < graph->GetOperatorCount(); ++i)
        AddOperator(graph->GetOperatorAt(i));
    --m_depth;
}

void FXGraphInstance::AddOperator(const Operator* op) {
    if (!op)
        return;
    const ClassDescriptor* d = op->GetClassDescriptor();
    for (const PinSlot& pin : GetLayout(d).pins)
        if (!pin.input)
            AddOutput(reinterpret_cast<const LinkableOutput*>(reinterpret_cast<const uint8_t*>(op) + pin.offset),
                      pin.type);
    if (IsNodeKind(op, ConstantValue::GetStaticClassDescriptor())) {
        m_constants.Set(AsNode<ConstantValue>(op)->ConstantID, ConstantValueOf(op));
    } else if (IsNodeKind(op, AnimatedValue::GetStaticClassDescriptor())) {
        const auto* a = AsNode<AnimatedValue>(op);
        m_animated.Set(a->TrackID, FXAnimatedTable::Entry{a->AnimTrack, a->TimeScale, a->TimeOffset, a->Loop});
    } else if (IsNodeKind(op, DefaultValue::GetStaticClassDescriptor())) {
        m_defaults.Set(AsNode<DefaultValue>(op)->DefaultID, DefaultValueOf(op));
    } else if (IsNodeKind(op, ValueBuffer::GetStaticClassDescriptor())) {
        const auto* b = AsNode<ValueBuffer>(op);
        m_buffers.Add(b->BufferID, b->Delay, b->Interval);
    } else if (IsNodeKind(op, ValueVelocity::GetStaticClassDescriptor())) {
        m_velocities.Add(AsNode<ValueVelocity>(op)->VelocityID);
    } else if (IsNodeKind(op, CumulativeBuffer::GetStaticClassDescriptor())) {
        const auto* c = AsNode<CumulativeBuffer>(op);
        m_cumulatives.Add(c->CumulativeID, c->CumulativeMode, c->AccumulationPeriod, c->ResetMode);
    } else if (IsNodeKind(op, MetaOperator::GetStaticClassDescriptor())) {
        AddGraph(AsNode<MetaOperator>(op));
    } else if (IsNodeKind(op, CustomOperator::GetStaticClassDescriptor())) {
        if (const CustomOperatorDefinition* definition = AsNode<CustomOperator>(op)->DefinitionInstance)
            AddGraph(&definition->Definition);
    }
}

void FXGraphInstance::Start() {
    m_time = 0.0f;
    m_dt = 0.0f;
    m_buffers.Restart();
    m_velocities.Restart();
    m_cumulatives.Restart();
}

void FXGraphInstance::BeginFrame(float dt) {
    m_dt = dt;
    m_time += dt;
    m_velocities.CopyCurrentToPrevious();
    m_buffers.Update(dt);
}

void FXGraphInstance::EndFrame() { m_cumulatives.Update(m_dt); }

// FXDiagramRegisters

void FXDiagramRegisters::Resize(const DiagramCode& code) {
    floats.assign(code.FloatRegisterCount, 0.0f);
    integers.assign(code.IntegerRegisterCount, 0u);
    vectors.assign(code.VectorRegisterCount, zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f));
    quaternions.assign(code.QuaternionRegisterCount, zefQuaternion::Identity());
    textures.assign(code.TextureRegisterCount, 0u);
}

zefVector4 FXDiagramRegisters::Read(const DiagramParameter& p) const {
    const uint32_t type = p.GetDataType();
    const uint32_t index = p.GetIndex();
    // One compare protects codes built by copy or in memory as well as loaded ones.
    switch (type) {
    case LINKTYPE_FLOAT:
        return index < floats.size() ? zefVector4::Set(floats[index], 0.0f, 0.0f, 0.0f) : NeutralValue(type);
    case LINKTYPE_INTEGER:
        return index < integers.size() ? FromWord(integers[index]) : NeutralValue(type);
    case LINKTYPE_VECTOR:
        return index < vectors.size() ? vectors[index] : NeutralValue(type);
    case LINKTYPE_QUATERNION:
        if (index < quaternions.size()) {
            const zefQuaternion& q = quaternions[index];
            return zefVector4::Set(q.x, q.y, q.z, q.w);
        }
        return NeutralValue(type);
    case LINKTYPE_TEXTURE:
        return index < textures.size() ? FromWord(textures[index]) : NeutralValue(type);
    default:
        return NeutralValue(type);
    }
}

void FXDiagramRegisters::Write(const DiagramParameter& p, const zefVector4& value) {
    const uint32_t index = p.GetIndex();
    switch (p.GetDataType()) {
    case LINKTYPE_FLOAT:
        if (index < floats.size())
            floats[index] = value.x;
        break;
    case LINKTYPE_INTEGER:
        if (index < integers.size())
            integers[index] = ToWord(value);
        break;
    case LINKTYPE_VECTOR:
        if (index < vectors.size())
            vectors[index] = value;
        break;
    case LINKTYPE_QUATERNION:
        if (index < quaternions.size())
            quaternions[index] = RegisterToQuaternion(value);
        break;
    case LINKTYPE_TEXTURE:
        if (index < textures.size())
            textures[index] = ToWord(value);
        break;
    default:
        break;
    }
}

// OperatorGraph: direct evaluation

zefVector4 OperatorGraph::ReadInput(FXGraphInstance* instance, const LinkableInput* input, uint32_t type) {
    const LinkableOutput* source = InputSourceOf(input, type);
    if (!source)
        return NeutralValue(type);
    // The address is trusted only as an output of this graph of the same type.
    if (instance->GetKnownOutputType(source) != type) {
        instance->NoteRefusedLink();
        return NeutralValue(type);
    }
    return EvaluateNode(instance, source, type);
}

zefVector4 OperatorGraph::EvaluateOutput(FXGraphInstance* instance, const LinkableOutput* output) {
    const uint32_t type = instance->GetKnownOutputType(output);
    return type ? EvaluateNode(instance, output, type) : NeutralValue(LINKTYPE_FLOAT);
}

zefVector4 OperatorGraph::EvaluateNode(FXGraphInstance* instance, const LinkableOutput* output, uint32_t type) {
    const Operator* owner = output->GetOwner();
    // Each request gets its own budget of node evaluations.
    if (instance->m_depth == 0)
        instance->m_visits = 0;
    if (!owner || instance->m_depth >= FXGraphInstance::kMaxDepth || instance->m_visits >= FXGraphInstance::kMaxVisits)
        return NeutralValue(type);
    ++instance->m_depth;
    ++instance->m_visits;

    const FXGraphInstance::PinLayout& layout = instance->GetLayout(owner->GetClassDescriptor());
    const auto* base = reinterpret_cast<const uint8_t*>(owner);
    zefVector4 inputs[kMaxPins];
    zefVector4 outputs[kMaxPins];
    for (uint32_t i = 0; i < kMaxPins; ++i)
        inputs[i] = outputs[i] = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    uint32_t inputCount = 0;
    uint32_t outputIndex = kMaxPins;
    uint32_t outputCount = 0;
    const LinkableInput* inputPins[kMaxPins] = {};
    uint32_t inputTypes[kMaxPins] = {};
    for (const FXGraphInstance::PinSlot& pin : layout.pins) {
        if (pin.input) {
            if (inputCount < kMaxPins) {
                inputPins[inputCount] = reinterpret_cast<const LinkableInput*>(base + pin.offset);
                inputTypes[inputCount++] = pin.type;
            }
        } else {
            if (reinterpret_cast<const LinkableOutput*>(base + pin.offset) == output)
                outputIndex = outputCount;
            ++outputCount;
        }
    }
    auto read = [&](uint32_t i) { return ReadInput(instance, inputPins[i], inputTypes[i]); };

    zefVector4 result = NeutralValue(type);
    if (IsNodeKind(owner, ConstantValue::GetStaticClassDescriptor())) {
        instance->m_constants.Get(AsNode<ConstantValue>(owner)->ConstantID, type, &result);
    } else if (IsNodeKind(owner, AnimatedValue::GetStaticClassDescriptor())) {
        if (!instance->m_animated.Sample(AsNode<AnimatedValue>(owner)->TrackID, instance->m_time, &result))
            result = NeutralValue(type);
    } else if (IsNodeKind(owner, DefaultValue::GetStaticClassDescriptor())) {
        // A connected input passes through; otherwise the table, never the input's own default.
        if (inputCount && InputSourceOf(inputPins[0], inputTypes[0]))
            result = read(0);
        else
            instance->m_defaults.Get(AsNode<DefaultValue>(owner)->DefaultID, type, &result);
    } else if (IsNodeKind(owner, ValueBuffer::GetStaticClassDescriptor())) {
        const zefVector4 input = inputCount ? read(0) : NeutralValue(type);
        if (!instance->m_buffers.Sample(AsNode<ValueBuffer>(owner)->BufferID, input, &result))
            result = NeutralValue(type);
    } else if (IsNodeKind(owner, ValueVelocity::GetStaticClassDescriptor())) {
        const zefVector4 input = inputCount ? read(0) : NeutralValue(type);
        result = instance->m_velocities.Velocity(AsNode<ValueVelocity>(owner)->VelocityID, instance->m_dt, input,
                                                 inputCount ? inputTypes[0] : type);
    } else if (IsNodeKind(owner, CumulativeBuffer::GetStaticClassDescriptor())) {
        const uint32_t id = AsNode<CumulativeBuffer>(owner)->CumulativeID;
        if (outputIndex == 1) {
            result = FromWord(instance->m_cumulatives.GetResetFlag(id));
        } else if (inputCount >= 4) {
            const zefVector4 maximum = read(0), minimum = read(1), input = read(2);
            const bool force = ToWord(read(3)) != 0;
            if (!instance->m_cumulatives.Accumulate(id, force, input, maximum, minimum, inputTypes[2], &result))
                result = NeutralValue(type);
        }
    } else if (outputIndex < kMaxPins) {
        for (uint32_t i = 0; i < inputCount; ++i)
            inputs[i] = read(i);
        if (owner->GetClassID() == WorldToScreen::kClassID)
            result = WorldToScreenPosition(inputs[0]);
        else if (OperatorKernel::Compute(owner->GetClassID(), inputs, outputs, OperatorKernel::Form::Direct))
            result = outputs[outputIndex];
    }
    --instance->m_depth;
    return result;
}

float OperatorGraph::EvaluateFloat(FXGraphInstance* instance, const FloatOutput* output) {
    return EvaluateNode(instance, output, LINKTYPE_FLOAT).x;
}
uint32_t OperatorGraph::EvaluateInteger(FXGraphInstance* instance, const IntegerOutput* output) {
    return ToWord(EvaluateNode(instance, output, LINKTYPE_INTEGER));
}
zefVector4 OperatorGraph::EvaluateVector4(FXGraphInstance* instance, const VectorOutput* output) {
    return EvaluateNode(instance, output, LINKTYPE_VECTOR);
}
zefQuaternion OperatorGraph::EvaluateQuaternion(FXGraphInstance* instance, const QuaternionOutput* output) {
    return RegisterToQuaternion(EvaluateNode(instance, output, LINKTYPE_QUATERNION));
}

float OperatorGraph::ReadFloatInput(FXGraphInstance* instance, const FloatInput* input) {
    return ReadInput(instance, input, LINKTYPE_FLOAT).x;
}
uint32_t OperatorGraph::ReadIntegerInput(FXGraphInstance* instance, const IntegerInput* input) {
    return ToWord(ReadInput(instance, input, LINKTYPE_INTEGER));
}
zefVector4 OperatorGraph::ReadVectorInput(FXGraphInstance* instance, const VectorInput* input) {
    return ReadInput(instance, input, LINKTYPE_VECTOR);
}
zefQuaternion OperatorGraph::ReadQuaternionInput(FXGraphInstance* instance, const QuaternionInput* input) {
    return RegisterToQuaternion(ReadInput(instance, input, LINKTYPE_QUATERNION));
}

zefVector4 OperatorGraph::WorldToScreenPosition(const zefVector4& world) {
    CameraProxy* proxy = CameraProxy::GetInstance();
    const Camera* camera = proxy ? proxy->GetCameraObject() : nullptr;
    if (!camera)
        return zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    zefVector4 p;
    Camera::ProjectPoint(camera, world.x, world.y, world.z, &p);
    return zefVector4::Set(0.5f * (p.x + 1.0f), 1.0f - 0.5f * (p.y + 1.0f), p.z, p.w);
}

// OperatorGraph: compiled evaluation

void OperatorGraph::EvaluateCompiledNode(FXGraphInstance* instance, const DiagramCode& code,
                                         const DiagramOperation& op, FXDiagramRegisters* registers) {
    const ClassDescriptor* d = ClassManager::FindClass(op.OperatorClassID);
    if (!d)
        d = ClassManager::FindClassByAlias(op.OperatorClassID);
    auto kindOf = [d](const ClassDescriptor* base) { return d && d->IsKindOf(base); };
    const bool valueFamily =
        kindOf(ConstantValue::GetStaticClassDescriptor()) || kindOf(AnimatedValue::GetStaticClassDescriptor()) ||
        kindOf(DefaultValue::GetStaticClassDescriptor()) || kindOf(ValueBuffer::GetStaticClassDescriptor()) ||
        kindOf(ValueVelocity::GetStaticClassDescriptor()) || kindOf(CumulativeBuffer::GetStaticClassDescriptor());
    if (!valueFamily) {
        EvaluateVector(op, registers);
        return;
    }
    const DiagramOperands o = SplitOperands(op, true);
    if (o.writeCount == 0)
        return;
    const uint32_t type = o.writes[0]->GetDataType();
    uint32_t id = 0;
    const bool hasID = FindOperationID(code, op, &id);
    zefVector4 result = NeutralValue(type);
    auto read = [&](uint32_t i) { return i < o.readCount ? registers->Read(*o.reads[i]) : NeutralValue(type); };

    if (kindOf(ConstantValue::GetStaticClassDescriptor())) {
        if (hasID)
            instance->m_constants.Get(id, type, &result);
    } else if (kindOf(AnimatedValue::GetStaticClassDescriptor())) {
        if (!hasID || !instance->m_animated.Sample(id, instance->m_time, &result))
            result = NeutralValue(type);
    } else if (kindOf(DefaultValue::GetStaticClassDescriptor())) {
        // An input in no register is fetched through the node's id instead.
        if (o.readCount && o.reads[0]->GetIndex() < DiagramParameter::kFirstNoRegister)
            result = read(0);
        else if (hasID)
            instance->m_defaults.Get(id, type, &result);
    } else if (kindOf(ValueBuffer::GetStaticClassDescriptor())) {
        if (!hasID || !instance->m_buffers.Sample(id, read(0), &result))
            result = NeutralValue(type);
    } else if (kindOf(ValueVelocity::GetStaticClassDescriptor())) {
        const uint32_t inputType = o.readCount ? o.reads[0]->GetDataType() : type;
        result = hasID ? instance->m_velocities.Velocity(id, instance->m_dt, read(0), inputType) : NeutralValue(type);
    } else {
        if (hasID && o.readCount >= 4) {
            const bool force = ToWord(read(3)) != 0;
            if (!instance->m_cumulatives.Accumulate(id, force, read(2), read(0), read(1), o.reads[2]->GetDataType(),
                                                    &result))
                result = NeutralValue(type);
        }
        if (o.writeCount > 1)
            registers->Write(*o.writes[1], FromWord(hasID ? instance->m_cumulatives.GetResetFlag(id) : 0));
    }
    registers->Write(*o.writes[0], result);
}

zefVector4 OperatorGraph::RunDiagram(FXGraphInstance* instance, const DiagramCode& code, FXDiagramRegisters* registers,
                                     const LinkableOutput* output, uint32_t outputType) {
    const Operator* owner = output ? output->GetOwner() : nullptr;
    for (const DiagramOperation& op : code.Operations) {
        EvaluateCompiledNode(instance, code, op, registers);
        if (owner && op.Op == owner) {
            const DiagramParameter* p = op.FindParameter(output);
            return p ? registers->Read(*p) : NeutralValue(outputType);
        }
    }
    return NeutralValue(outputType);
}
