// The register form of the operator kernel: one compiled operation over a
// diagram's register files.
#include "engine/logic/conversionoperators.h"
#include "engine/logic/diagramcode.h"
#include "graphic/fx/operatorgraph.h"
#include "graphic/fx/operatorkernel.h"

void OperatorGraph::EvaluateVector(const DiagramOperation& op, FXDiagramRegisters* registers) {
    constexpr uint32_t kMaxOperands = 8;
    zefVector4 inputs[kMaxOperands];
    zefVector4 outputs[kMaxOperands];
    const DiagramParameter* writes[kMaxOperands] = {};
    uint32_t readCount = 0;
    uint32_t writeCount = 0;
    for (uint32_t i = 0; i < kMaxOperands; ++i)
        inputs[i] = outputs[i] = zefVector4::Set(0.0f, 0.0f, 0.0f, 0.0f);
    for (const DiagramParameter& p : op.Parameters) {
        if (p.GetAccessMode() == DiagramParameter::ACCESSMODE_READ && readCount < kMaxOperands)
            inputs[readCount++] = registers->Read(p);
        else if (p.GetAccessMode() == DiagramParameter::ACCESSMODE_WRITE && writeCount < kMaxOperands)
            writes[writeCount++] = &p;
    }
    if (op.OperatorClassID == WorldToScreen::kClassID)
        outputs[0] = WorldToScreenPosition(inputs[0]);
    else if (!OperatorKernel::Compute(op.OperatorClassID, inputs, outputs, OperatorKernel::Form::Register))
        return;
    for (uint32_t i = 0; i < writeCount; ++i)
        registers->Write(*writes[i], outputs[i]);
}
