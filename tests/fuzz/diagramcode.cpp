// Compiled diagram code as effect data holds it: loaded beside a small graph
// whose nodes and pins it may name, run to every pin of that graph, copied and
// reset. Any input is read or refused, never a crash or a leak.
#include "anim/animtrackvalue.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/diagramcode.h"
#include "engine/logic/logicclasses.h"
#include "engine/logic/metaoperator.h"
#include "engine/logic/typedvalues.h"
#include "engine/object/classfactory.h"
#include "engine/object/initializer.h"
#include "graphic/fx/operatorgraph.h"
#include "support/bytesource.h"

#include "fuzz/fuzzobjectmodel.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace {

bool StartDiagramOnce() {
    return FuzzObjectModel::StartOnce([] {
        RegisterAnimTrackValueClasses();
        RegisterLogicClasses();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartDiagramOnce() || !LoadedObjectMap::Create())
        return 0;
    // The graph the code was compiled from: ids 0x50-0x53 name its nodes and pins.
    MetaOperator graph;
    auto* constant = static_cast<ConstantFloatValue*>(Engine::CreateInstance<ConstantFloatValue>(0, nullptr));
    auto* add = static_cast<OperatorFloatAdd*>(Engine::CreateInstance<OperatorFloatAdd>(0, nullptr));
    constant->ConstantID = 5;
    constant->Value = 1.5f;
    graph.AddOperator(constant);
    graph.AddOperator(add);
    LoadedObjectMap* map = LoadedObjectMap::Get();
    map->Enter(0x50, constant);
    map->Enter(0x51, add);
    map->Enter(0x52, &add->Result);
    map->Enter(0x53, &constant->Result);

    ByteSource source(std::vector<uint8_t>(data, data + size));
    BinaryStream stream;
    DataLoader::Context context;
    stream.Attach(&source, source.Size());
    stream.SetLoaderContext(&context);
    DiagramCode code;
    stream.ReadTypedObject(&DiagramCode::LoadBody, &code);
    if (!stream.Failed())
        context.ResolveLinks();
    FXGraphInstance instance;
    instance.AddGraph(&graph);
    instance.Start();
    instance.BeginFrame(0.25f);
    FXDiagramRegisters registers;
    registers.Resize(code);
    OperatorGraph::RunDiagram(&instance, code, &registers, &add->Result, LINKTYPE_FLOAT);
    OperatorGraph::RunDiagram(&instance, code, &registers, &constant->Result, LINKTYPE_FLOAT);
    if (Engine::Initializer::PushContext(0, 0)) {
        void* copy = DiagramCode::Clone(&code, nullptr);
        Engine::Initializer::PopContext();
        if (copy) {
            static_cast<DiagramCode*>(copy)->~DiagramCode();
            System::Memory::FreeObjectStorageAuto(copy);
        }
    }
    code.Reset();
    map->Clear();
    return 0;
}
