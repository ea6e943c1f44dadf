#include "vesk/api/urlhooks.h"

#include "vesk/api/movieinstance.h"
#include "vesk/api/playerobject.h"
#include "vesk/api/resource.h"
#include "vesk/api/resourceregistry.h"
#include "vesk/veskhostlistener.h"
#include "vesk/veskhostservices.h"
#include "vesk/vesklibrary.h"
#include "vesk/veskplayer.h"

#include <cstring>

namespace Vesk {

namespace {

const char16_t kGetUrlCommand[] = u"VeskGetURL";

// Byte by byte into length + 1 units from the host; none for a zero length or
// without memory.
char16_t* WidenForHost(const char* text, uint32_t length, void* owner) {
    if (text == nullptr || length == 0)
        return nullptr;
    auto* out = static_cast<char16_t*>(VeskSystem::HostAllocArray(size_t(length) + 1, sizeof(char16_t), owner));
    if (out == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[length] = 0;
    return out;
}

class ReferenceText : public VeskReferenceWriter {
public:
    explicit ReferenceText(void* owner) : text(owner) {}
    void Write(const char* value) override {
        if (value != nullptr && !text.Assign(value))
            failed = true;
    }
    SharedByteString text;
    bool failed = false;
};

} // namespace

int32_t UrlHooks::MapRequestKind(uint16_t kind) {
    switch (kind) {
    case 16: return 0;
    case 17: return 1;
    case 32: return 2;
    case 33: return 3;
    case 34: return 4;
    case 35: return 5;
    case 64: return 6;
    default: return 7;
    }
}

void UrlHooks::BuildRequestInfo(VeskRequestInfo* out, const CoreCallRecord* call) {
    *out = VeskRequestInfo{0, 7, 0, 0};
    if (call == nullptr)
        return;
    out->caller = call->caller;
    out->kind = MapRequestKind(call->kind);
    if (call->value == nullptr)
        return;
    if (call->value->isReference) {
        out->valueTag = kReferenceTag;
        out->value = call->value->word;
    } else {
        out->valueTag = static_cast<int32_t>(call->value->word);
        out->value = 0;
    }
}

int32_t UrlHooks::GetUrl(MovieInstance* context, CoreUrlRequest* request) {
    VeskRequestInfo info;
    BuildRequestInfo(&info, request->call);
    PlayerObject* player = context->player;
    void* owner = player->owner;
    char16_t* url = WidenForHost(request->url, request->urlLength, owner);
    char16_t* target = WidenForHost(request->target, request->targetLength, owner);
    char16_t* posted = WidenForHost(request->posted.Data(), static_cast<uint32_t>(request->posted.Length()), owner);
    const char16_t* arguments[4] = {kGetUrlCommand, url, target, posted};
    VeskResult result = kVeskNotHandled;
    player->listener->OnCommand(&result, player->owner, 4, arguments, &info);
    VeskSystem::HostFree(url);
    VeskSystem::HostFree(target);
    VeskSystem::HostFree(posted);
    request->posted.Release();
    return result >= 0 ? 1 : 0;
}

Resource* ImageHooks::GetImage(MovieInstance* context, const char* reference, Resource* waiting) {
    PlayerObject* player = context->player;
    ReferenceText resolved(player->owner);
    VeskResult r = kVeskOk;
    player->owner->ResolveImageReference(&r, 0, reference, &resolved);
    const char* text = resolved.text.CString();
    ResourceRegistry* streams = ResourceRegistry::ImageStreams();
    if (r < 0 || resolved.failed || text == nullptr || streams == nullptr) {
        if (waiting != nullptr)
            waiting->SetState(Resource::kFailed);
        return nullptr;
    }
    ResourceKey key;
    key.resolved = resolved.text;
    key.given.Assign(reference != nullptr ? reference : "");
    Resource* image = streams->FindOrCreate(key);
    if (image == nullptr)
        return nullptr;
    if (waiting != nullptr)
        waiting->AddDependency(image, nullptr);
    Resource::Walk(image, player);
    if (image->GetState() == Resource::kFailed) {
        image->Release();
        return nullptr;
    }
    return image;
}

HostImageStream* HostBridges::CreateHostObject(int32_t kind, intptr_t argument, intptr_t* value) {
    *value = 0;
    VeskHostServices* services = VeskLibrary::GetHostServices();
    HostImageStream* stream = services != nullptr ? services->CreateImageStream() : nullptr;
    if (stream == nullptr)
        return nullptr;
    VeskResult r = kVeskOk;
    stream->SetUp(&r, kind, argument, value);
    if (r < 0) {
        services->DestroyImageStream(stream);
        return nullptr;
    }
    return stream;
}

void HostBridges::DestroyHostObject(HostImageStream* stream) {
    VeskHostServices* services = VeskLibrary::GetHostServices();
    if (stream != nullptr && services != nullptr)
        services->DestroyImageStream(stream);
}

void HostBridges::Release(RefCounted* object) {
    if (object != nullptr)
        object->Release();
}

void HostBridges::ReplaceData(DataBlock* object, const void* data, uint32_t size) {
    void* copy = VeskSystem::HostAlloc(size != 0 ? size : 1, 8, nullptr);
    if (copy == nullptr)
        return;
    if (size != 0)
        std::memcpy(copy, data, size);
    if (object->data == copy) {
        VeskSystem::HostFree(copy);
        return;
    }
    VeskSystem::HostFree(object->data);
    object->data = copy;
    object->size = size;
}

void HostBridges::ToEightBit(const char16_t* text, void (*use)(const char* text, void* user), void* user) {
    size_t n = 0;
    while (text != nullptr && text[n] != 0)
        ++n;
    auto* out = static_cast<char*>(VeskSystem::HostAlloc(n + 1, 8, nullptr));
    if (out == nullptr)
        return;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(text[i] & 0xFF);
    out[n] = 0;
    use(out, user);
    VeskSystem::HostFree(out);
}

void HostBridges::ToUtf16(const char* text, void (*use)(const char16_t* text, void* user), void* user) {
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    auto* out = static_cast<char16_t*>(VeskSystem::HostAllocArray(n + 1, sizeof(char16_t), nullptr));
    if (out == nullptr)
        return;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[n] = 0;
    use(out, user);
    VeskSystem::HostFree(out);
}

size_t HostBridges::CopyBounded(char* destination, const char* source, size_t length, size_t capacity) {
    if (capacity == 0 || destination == nullptr)
        return 0;
    size_t i = 0;
    const size_t limit = length < capacity - 1 ? length : capacity - 1;
    while (i < limit && source != nullptr && source[i] != 0) {
        destination[i] = source[i];
        ++i;
    }
    destination[i] = 0;
    const bool cut = i == capacity - 1 && i < length && source != nullptr && source[i] != 0;
    return cut ? capacity - 1 : i;
}

size_t HostBridges::CopyBounded(char* destination, const char* source, size_t capacity) {
    return CopyBounded(destination, source, capacity, capacity);
}

int32_t HostBridges::MapMode(int32_t value) { return value == 0 ? 0 : value == 1 ? 1 : 2; }

uintptr_t HostBridges::ScratchMark(MovieInstance* context) { return context->player->scratch.Mark(); }
void HostBridges::ScratchRelease(MovieInstance* context, uintptr_t mark) { context->player->scratch.ReleaseTo(mark); }
void* HostBridges::ScratchAllocate(MovieInstance* context, size_t size) {
    return context->player->scratch.Allocate(size);
}

} // namespace Vesk
