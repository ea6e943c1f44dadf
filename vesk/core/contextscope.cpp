#include "vesk/core/contextscope.h"

#include "vesk/core/coreplayer.h"
#include "vesk/core/sandboxcontext.h"

namespace Vesk {

void ContextScope::Begin(SandboxContext* context) {
    SandboxContext* current = core->currentContext;
    if (context == nullptr || context == current)
        return;
    if ((context->flags & SandboxContext::kDetached) != 0 && !core->forceContextSwitch && current != nullptr &&
        current->domain == context->domain)
        return;
    if (current != nullptr)
        current->Retain();
    previous = current;
    core->SetCurrentContext(context);
    active = true;
}

void ContextScope::BeginNone() {
    previous = core->currentContext;
    if (previous != nullptr)
        previous->Retain();
    core->SetCurrentContext(nullptr);
    active = true;
}

void ContextScope::MarkBusy() {
    if (!active || core->currentContext == nullptr)
        return;
    core->currentContext->busy = 1;
    setBusy = true;
}

void ContextScope::End() {
    if (!active)
        return;
    if (setBusy && core->currentContext != nullptr)
        core->currentContext->busy = 0;
    setBusy = false;
    core->SetCurrentContext(previous);
    if (previous != nullptr)
        previous->Release();
    previous = nullptr;
    active = false;
}

} // namespace Vesk
