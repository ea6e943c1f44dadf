// Operator graphs as content holds them: a set of nodes with their pins and
// links, loaded, evaluated for two frames, copied and destroyed. Any input is
// read or refused, never a crash, a hang or a leak.
#include "anim/animtrackvalue.h"
#include "engine/fastload/binarystream.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/logic/logicclasses.h"
#include "engine/logic/metaoperator.h"
#include "engine/object/initializer.h"
#include "graphic/fx/operatorgraph.h"
#include "support/bytesource.h"

#include "fuzz/fuzzobjectmodel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool StartLogicOnce() {
    return FuzzObjectModel::StartOnce([] {
        RegisterAnimTrackValueClasses();
        RegisterLogicClasses();
    });
}

void EvaluateAll(FXGraphInstance* instance, const MetaOperator& graph) {
    for (uint32_t i = 0; i < graph.GetOperatorCount(); ++i) {
        const Operator* op = graph.GetOperatorAt(i);
        if (!op)
            continue;
        const ClassDescriptor* d = op->GetClassDescriptor();
        for (uint32_t p = 0; p < d->propertyCount; ++p) {
            const PropertyDescriptor& property = d->properties[p];
            if (property.GetType() != kTypeObject)
                continue;
            const auto* pin = reinterpret_cast<const LinkableOutput*>(reinterpret_cast<const uint8_t*>(op) +
                                                                      property.GetByteOffset());
            if (instance->GetKnownOutputType(pin))
                OperatorGraph::EvaluateOutput(instance, pin);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!StartLogicOnce() || !LoadedObjectMap::Create())
        return 0;
    ByteSource source(std::vector<uint8_t>(data, data + size));
    BinaryStream stream;
    DataLoader::Context context;
    stream.Attach(&source, source.Size());
    stream.SetLoaderContext(&context);
    auto* graph = static_cast<MetaOperator*>(MetaOperator::GetStaticClassDescriptor()->create(0, nullptr));
    graph->LoadBinary(&stream);
    // A failed load is abandoned with its links; a good one resolves them.
    if (!stream.Failed()) {
        context.ResolveLinks();
        FXGraphInstance instance;
        instance.AddGraph(graph);
        instance.Start();
        for (int frame = 0; frame < 2; ++frame) {
            instance.BeginFrame(0.25f);
            EvaluateAll(&instance, *graph);
            instance.EndFrame();
        }
        if (Engine::Initializer::PushContext(0, 0)) {
            Object* copy = graph->Clone(nullptr);
            Engine::Initializer::PopContext();
            Object::Delete(copy);
        }
    }
    Object::Delete(graph);
    LoadedObjectMap::Get()->Clear();
    return 0;
}
