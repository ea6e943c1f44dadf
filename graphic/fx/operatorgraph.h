#pragma once
// The effect runtime's evaluation of operator graphs. FXGraphInstance is one
// playing effect's state: its tables, its time, and the outputs of the graph it
// was built from. OperatorGraph evaluates an output either directly (by the
// class of the output's owner, reading each input through its link) or through
// the compiled DiagramCode over register files.
//
// Links come from content: an input whose Source is not an output of the
// instance's graph, or is one of another value type, reads its type's neutral
// value; so does any read deeper than kMaxDepth or beyond kMaxVisits node
// evaluations for one request (a cycle or an exploding graph).

#include "engine/logic/linkable.h"
#include "graphic/fx/fxtables.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class DiagramCode;
struct DiagramOperation;
struct DiagramParameter;
class MetaOperator;
class Operator;
class ClassDescriptor;

class FXGraphInstance {
public:
    static constexpr uint32_t kMaxDepth = 256;
    static constexpr uint32_t kMaxVisits = 1u << 16;

    // Adds the graph's operators (and those of custom operators' definitions):
    // their outputs become readable and their tables are filled from them.
    void AddGraph(const MetaOperator* graph);
    void AddOperator(const Operator* op);
    // Back to the effect's start: time 0, tables at their first frame.
    void Start();
    // Before a frame's evaluation: previous velocities, buffer sample flags,
    // the time advanced by dt.
    void BeginFrame(float dt);
    // After it: cumulative timers grow, the start's reset ends.
    void EndFrame();
    void SetTime(float time) { m_time = time; }
    float GetTime() const { return m_time; }
    float GetFrameTime() const { return m_dt; }

    FXConstantTableInstance& Constants() { return m_constants; }
    FXDefaultTableInstance& Defaults() { return m_defaults; }
    FXAnimatedTable& Animated() { return m_animated; }
    FXBufferTableInstance& Buffers() { return m_buffers; }
    FXVelocityTableInstance& Velocities() { return m_velocities; }
    FXCumulativeTableInstance& Cumulatives() { return m_cumulatives; }

    // The value type of a known output, 0 when the output is not of this graph.
    uint32_t GetKnownOutputType(const LinkableOutput* output) const;
    // Reads of links refused for their type or their target.
    uint32_t GetRefusedLinkCount() const { return m_refusedLinks; }

private:
    friend class OperatorGraph;
    struct PinSlot {
        uint32_t offset;
        uint32_t type;
        bool input;
    };
    struct PinLayout {
        std::vector<PinSlot> pins;
    };
    const PinLayout& GetLayout(const ClassDescriptor* descriptor);
    void AddOutput(const LinkableOutput* output, uint32_t type) { m_outputs[output] = type; }
    void NoteRefusedLink();

    FXConstantTableInstance m_constants;
    FXDefaultTableInstance m_defaults;
    FXAnimatedTable m_animated;
    FXBufferTableInstance m_buffers;
    FXVelocityTableInstance m_velocities;
    FXCumulativeTableInstance m_cumulatives;
    std::unordered_map<const LinkableOutput*, uint32_t> m_outputs;
    std::unordered_map<const ClassDescriptor*, PinLayout> m_layouts;
    float m_time = 0.0f;
    float m_dt = 0.0f;
    uint32_t m_depth = 0;
    uint32_t m_visits = 0;
    uint32_t m_refusedLinks = 0;
};

// The register files of a diagram, sized to its counts.
struct FXDiagramRegisters {
    void Resize(const DiagramCode& code);
    // The operand's register as four floats; the file's neutral value for an
    // index that names no register or lies beyond the file.
    zefVector4 Read(const DiagramParameter& p) const;
    // Ignored for an index that names no register or lies beyond the file.
    void Write(const DiagramParameter& p, const zefVector4& value);

    std::vector<float> floats;
    std::vector<uint32_t> integers;
    std::vector<zefVector4> vectors;
    std::vector<zefQuaternion> quaternions;
    std::vector<uint32_t> textures;
};

class OperatorGraph {
public:
    static float EvaluateFloat(FXGraphInstance* instance, const FloatOutput* output);
    static uint32_t EvaluateInteger(FXGraphInstance* instance, const IntegerOutput* output);
    static zefVector4 EvaluateVector4(FXGraphInstance* instance, const VectorOutput* output);
    static zefQuaternion EvaluateQuaternion(FXGraphInstance* instance, const QuaternionOutput* output);
    // Any output as four floats.
    static zefVector4 EvaluateOutput(FXGraphInstance* instance, const LinkableOutput* output);

    static float ReadFloatInput(FXGraphInstance* instance, const FloatInput* input);
    static uint32_t ReadIntegerInput(FXGraphInstance* instance, const IntegerInput* input);
    static zefVector4 ReadVectorInput(FXGraphInstance* instance, const VectorInput* input);
    static zefQuaternion ReadQuaternionInput(FXGraphInstance* instance, const QuaternionInput* input);

    // One compiled operation of an operator or conversion class over the
    // registers: inputs are its read operands, results its write operands, in
    // operand order. Classes without a case write nothing.
    static void EvaluateVector(const DiagramOperation& operation, FXDiagramRegisters* registers);
    // One compiled operation of any class: the value, buffer, velocity and
    // cumulative classes through the instance's tables (their ids from the
    // code's integer table), all others through EvaluateVector.
    static void EvaluateCompiledNode(FXGraphInstance* instance, const DiagramCode& code,
                                     const DiagramOperation& operation, FXDiagramRegisters* registers);
    // Runs the operations up to and including the first one whose operator owns
    // the pin, then reads the pin's operand; the neutral value of the pin's type
    // when no operation owns it or it has no operand there.
    static zefVector4 RunDiagram(FXGraphInstance* instance, const DiagramCode& code, FXDiagramRegisters* registers,
                                 const LinkableOutput* output, uint32_t outputType);
    // The projection of a world position to the screen through the current camera.
    static zefVector4 WorldToScreenPosition(const zefVector4& world);

private:
    static zefVector4 ReadInput(FXGraphInstance* instance, const LinkableInput* input, uint32_t type);
    static zefVector4 EvaluateNode(FXGraphInstance* instance, const LinkableOutput* output, uint32_t type);
};
