#include "vesk/veskhostlistener.h"
#include "vesk/veskhostservices.h"
#include "vesk/veskrenderer.h"

namespace Vesk {

int32_t StreamState(HostStream* stream) {
    if (stream->asynchronous && stream->state == HostStream::kLoading) {
        if (stream->HasFailed())
            stream->state = HostStream::kFailed;
        else if (stream->IsComplete())
            stream->state = HostStream::kComplete;
    }
    return stream->state;
}

VeskResult* HostDataStream::GetDirectData(VeskResult* result, const void** data) {
    if (data)
        *data = nullptr;
    *result = kVeskNotHandled;
    return result;
}

VeskResult* HostImageStream::GetImageSize(VeskResult* result, uint32_t*, uint32_t*) {
    *result = kVeskFailed;
    return result;
}

VeskResult* HostImageStream::SetUp(VeskResult* result, int32_t, intptr_t, intptr_t*) {
    *result = kVeskFailed;
    return result;
}

void HostImageStream::Notify(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}

VeskHostServices* DefaultHostServices() {
    static VeskHostServices services;
    return &services;
}

VeskResult* VeskHostListener::OnCommand(VeskResult* result, VeskPlayer*, uint32_t, const char16_t* const*,
                                        const VeskRequestInfo*) {
    *result = kVeskNotHandled;
    return result;
}

VeskResult* VeskHostListener::OnGetVariable(VeskResult* result, VeskPlayer*, uint32_t, const char16_t* const*,
                                            VeskTextWriter*) {
    *result = kVeskNotHandled;
    return result;
}

VeskResult* VeskHostListener::OnMessage(VeskResult* result, VeskPlayer*, uint32_t, const char16_t* const*,
                                        const char16_t*, const VeskRequestInfo*) {
    *result = kVeskNotHandled;
    return result;
}

VeskHostListener* DefaultHostListener() {
    static VeskHostListener listener;
    return &listener;
}

// The null renderer draws nothing and claims only the plain position format.
bool VeskRenderer::SupportsVertexFormat(int32_t format) { return format == kVertexXY32; }

VeskResult* VeskRenderer::ReleaseVertexBuffer(VeskResult* result, void*) {
    *result = kVeskOk;
    return result;
}

VeskRenderer* NullRenderer() {
    static VeskRenderer renderer;
    return &renderer;
}

} // namespace Vesk
