// Evaluations per second of a 50-node operator graph (3 constants, 47 float
// operators in a chain), evaluated directly and through its compiled diagram,
// beside the same expression written as plain C++.
#include "anim/animtrackvalue.h"
#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/diagramcode.h"
#include "engine/logic/logicclasses.h"
#include "engine/logic/metaoperator.h"
#include "engine/logic/typedvalues.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/objectmodel.h"
#include "graphic/fx/operatorgraph.h"
#include "kestle/memory/membootstrap.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <new>

namespace {

constexpr int kOperators = 47;

void StartOnce() {
    static bool started = false;
    if (started)
        return;
    started = true;
    System::Memory::BootstrapStart();
    Engine::ObjectModel::StartUp();
    RegisterAnimTrackValueClasses();
    RegisterLogicClasses();
    ClassManager::Validate();
}

struct BenchGraph {
    MetaOperator graph;
    DiagramCode code;
    const FloatOutput* result = nullptr;

    BenchGraph() {
        ConstantFloatValue* constants[3];
        const float values[3] = {0.5f, 1.25f, 0.75f};
        for (int i = 0; i < 3; ++i) {
            constants[i] = static_cast<ConstantFloatValue*>(Engine::CreateInstance<ConstantFloatValue>(0, nullptr));
            constants[i]->ConstantID = uint32_t(i + 1);
            constants[i]->Value = values[i];
            graph.AddOperator(constants[i]);
            AddOperation(ConstantFloatValue::kClassID, constants[i], {{uint8_t(i), LINKTYPE_INTEGER, true}},
                         uint8_t(i), &constants[i]->Result);
            code.IntegerTable.PushBack(uint32_t(i + 1));
        }
        const FloatOutput* x = &constants[0]->Result;
        uint8_t xRegister = 0;
        for (int i = 0; i < kOperators; ++i) {
            const int pick = i % 3;
            FloatInput* a = nullptr;
            FloatInput* b = nullptr;
            FloatOutput* out = nullptr;
            Operator* op = nullptr;
            ClassID cls = 0;
            if (pick == 0) {
                auto* n = static_cast<OperatorFloatAdd*>(Engine::CreateInstance<OperatorFloatAdd>(0, nullptr));
                op = n, a = &n->A, b = &n->B, out = &n->Result, cls = n->kClassID;
            } else if (pick == 1) {
                auto* n = static_cast<OperatorFloatMul*>(Engine::CreateInstance<OperatorFloatMul>(0, nullptr));
                op = n, a = &n->A, b = &n->B, out = &n->Result, cls = n->kClassID;
            } else {
                auto* n = static_cast<OperatorFloatSub*>(Engine::CreateInstance<OperatorFloatSub>(0, nullptr));
                op = n, a = &n->A, b = &n->B, out = &n->Result, cls = n->kClassID;
            }
            a->Source = const_cast<FloatOutput*>(x);
            b->Source = &constants[(pick + 1) % 3]->Result;
            graph.AddOperator(op);
            const uint8_t r = uint8_t(3 + i);
            AddOperation(cls, op, {{xRegister, LINKTYPE_FLOAT, false}, {uint8_t((pick + 1) % 3), LINKTYPE_FLOAT, false}},
                         r, out);
            x = out;
            xRegister = r;
        }
        result = x;
        code.FloatRegisterCount = uint8_t(3 + kOperators);
    }

    struct Read {
        uint8_t index;
        uint32_t type;
        bool id;
    };
    void AddOperation(ClassID cls, Operator* op, std::initializer_list<Read> reads, uint8_t write,
                      const FloatOutput* output) {
        const uint32_t n = code.Operations.GetSize();
        code.Operations.SetSizeUninit(n + 1);
        DiagramOperation* operation = new (&code.Operations[n]) DiagramOperation();
        operation->OperatorClassID = cls;
        operation->Op = op;
        for (const Read& r : reads) {
            DiagramParameter p;
            p.SetIndex(r.index);
            p.SetDataType(r.type);
            if (r.id)
                p.PropertyID = Crc32::HashStringConst("ConstantID");
            operation->Parameters.PushBack(p);
        }
        DiagramParameter p;
        p.SetIndex(write);
        p.SetDataType(LINKTYPE_FLOAT);
        p.SetAccessMode(DiagramParameter::ACCESSMODE_WRITE);
        p.Link = const_cast<FloatOutput*>(output);
        operation->Parameters.PushBack(p);
    }
};

float PlainExpression(float a, float b, float c) {
    const float inputs[3] = {a, b, c};
    float x = a;
    for (int i = 0; i < kOperators; ++i) {
        const int pick = i % 3;
        const float y = inputs[(pick + 1) % 3];
        x = pick == 0 ? x + y : (pick == 1 ? x * y : x - y);
    }
    return x;
}

void BM_OperatorGraphDirect(benchmark::State& state) {
    StartOnce();
    BenchGraph g;
    FXGraphInstance instance;
    instance.AddGraph(&g.graph);
    instance.Start();
    instance.BeginFrame(1.0f / 30.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(OperatorGraph::EvaluateFloat(&instance, g.result));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OperatorGraphDirect);

void BM_OperatorGraphDiagram(benchmark::State& state) {
    StartOnce();
    BenchGraph g;
    FXGraphInstance instance;
    instance.AddGraph(&g.graph);
    instance.Start();
    instance.BeginFrame(1.0f / 30.0f);
    FXDiagramRegisters registers;
    registers.Resize(g.code);
    // The three forms compute the same value.
    const float direct = OperatorGraph::EvaluateFloat(&instance, g.result);
    const float compiled = OperatorGraph::RunDiagram(&instance, g.code, &registers, g.result, LINKTYPE_FLOAT).x;
    if (direct != compiled || direct != PlainExpression(0.5f, 1.25f, 0.75f))
        state.SkipWithError("the graph, its diagram and the plain expression disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(OperatorGraph::RunDiagram(&instance, g.code, &registers, g.result, LINKTYPE_FLOAT));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OperatorGraphDiagram);

void BM_OperatorGraphPlainCpp(benchmark::State& state) {
    float a = 0.5f, b = 1.25f, c = 0.75f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(PlainExpression(a, b, c));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OperatorGraphPlainCpp);

} // namespace
