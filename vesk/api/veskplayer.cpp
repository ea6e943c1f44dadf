#include "vesk/veskplayer.h"

#include "vesk/api/movieinstance.h"
#include "vesk/api/playerobject.h"
#include "vesk/vesklibrary.h"
#include "vesk/veskhostlistener.h"
#include "vesk/veskrenderer.h"

#include <new>

namespace Vesk {

void NotePlayerCreated(PlayerObject* player);
void NotePlayerDestroyed(PlayerObject* player);

namespace {

enum class Kind {
    kAny,        // only the handle and the lock
    kMovie,      // needs a loaded, running movie
    kBeforeLoad, // refused while a movie is loaded
};

// The one handle-call pattern: -13 for an empty handle (no lock taken), then under
// the player's lock the movie or before-load check, then the operation.
template <typename Op>
VeskResult* Call(PlayerObject* player, VeskResult* result, Kind kind, Op op) {
    if (player == nullptr) {
        *result = kVeskNoPlayer;
        return result;
    }
    SharedLock* lock = player->lock;
    lock->Enter();
    if (kind == Kind::kMovie && player->movie == nullptr)
        *result = kVeskNoMovie;
    else if (kind == Kind::kMovie && player->running == 0)
        *result = kVeskNotRunning;
    else if (kind == Kind::kBeforeLoad && player->movie != nullptr)
        *result = kVeskOnlyBeforeLoad;
    else
        *result = op(*player);
    lock->Leave();
    return result;
}

// A query that answers a default for an empty handle.
template <typename T, typename Op>
T Query(PlayerObject* player, T fallback, Op op) {
    if (player == nullptr)
        return fallback;
    SharedLock* lock = player->lock;
    lock->Enter();
    const T value = op(*player);
    lock->Leave();
    return value;
}

// Operations that reach the core's variables and display objects come with the
// object model; until then they fail.
VeskResult MovieOperation(PlayerObject&) { return kVeskFailed; }

} // namespace

VeskPlayer::VeskPlayer() {
    if (!VeskLibrary::IsInitialized())
        return;
    void* storage = VeskSystem::HostAlloc(sizeof(PlayerObject), 8, this);
    if (storage == nullptr)
        return;
    auto* player = new (storage) PlayerObject(this);
    // A player without its lock cannot be used safely: the handle stays empty.
    if (player->lock == nullptr) {
        player->~PlayerObject();
        VeskSystem::HostFree(storage);
        return;
    }
    m_player = player;
    NotePlayerCreated(player);
}

VeskPlayer::~VeskPlayer() {
    PlayerObject* player = m_player;
    if (player == nullptr)
        return;
    NotePlayerDestroyed(player);
    SharedLock* lock = player->lock;
    lock->Retain();
    lock->Enter();
    player->~PlayerObject();
    VeskSystem::HostFree(player);
    m_player = nullptr;
    lock->Leave();
    lock->Release();
}

const char* VeskPlayer::GetName() {
    return Query<const char*>(m_player, "", [](PlayerObject&) { return ""; });
}

VeskResult* VeskPlayer::ResolveImageReference(VeskResult* result, int32_t, const char* reference,
                                              VeskReferenceWriter* writer) {
    if (writer)
        writer->Write(reference);
    *result = kVeskOk;
    return result;
}

VeskResult* VeskPlayer::ClassifyImageReference(VeskResult* result, int32_t defaultClass, const char*, const char*,
                                               int32_t* classOut) {
    if (classOut)
        *classOut = defaultClass;
    *result = kVeskOk;
    return result;
}

VeskResult* VeskPlayer::LoadMovie(VeskResult* result, const void* data, uint32_t length, int32_t flag) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) { return p.LoadFromMemory(data, length, flag); });
}

VeskResult* VeskPlayer::LoadMovieFromUrl(VeskResult* result, const char* url) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) { return p.LoadFromUrl(url); });
}

VeskResult* VeskPlayer::UnloadMovie(VeskResult* result) {
    return Call(m_player, result, Kind::kAny, [](PlayerObject& p) { return p.Unload(); });
}

VeskResult* VeskPlayer::Display(VeskResult* result) {
    return Call(m_player, result, Kind::kMovie, [](PlayerObject& p) { return p.movie->Display(); });
}

VeskResult* VeskPlayer::Advance(VeskResult* result, uint32_t intervalLow, uint32_t intervalHigh, int32_t mode,
                                int32_t count) {
    const uint64_t interval = uint64_t(intervalHigh) << 32 | intervalLow;
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) { return p.movie->Step(interval, mode, count); });
}

VeskResult* VeskPlayer::SetPaused(VeskResult* result, int32_t state) {
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) { return p.movie->SetPaused(state); });
}

// Timeline operations check for a movie but not for the running flag.
VeskResult* VeskPlayer::Stop(VeskResult* result) {
    return Call(m_player, result, Kind::kAny, [](PlayerObject& p) { return p.HasMovie() ? p.movie->Stop() : kVeskFailed; });
}
VeskResult* VeskPlayer::Play(VeskResult* result) {
    return Call(m_player, result, Kind::kAny, [](PlayerObject& p) { return p.HasMovie() ? p.movie->Play() : kVeskFailed; });
}
VeskResult* VeskPlayer::Rewind(VeskResult* result) {
    return Call(m_player, result, Kind::kAny, [](PlayerObject& p) { return p.HasMovie() ? p.movie->Rewind() : kVeskFailed; });
}

VeskResult* VeskPlayer::GotoFrame(VeskResult* result, uint32_t frame, bool play) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        const uint32_t frameCount = p.HasRunningMovie() ? p.movie->GetFrameCount() : 0;
        if ((frame & 0xFFFF) >= frameCount)
            return kVeskBadArgument;
        const VeskResult r = p.movie->GotoFrameIndex(frame & 0xFFFF);
        if (r < 0 || !play)
            return r;
        return p.movie->Play();
    });
}

VeskResult* VeskPlayer::SetLoop(VeskResult* result, bool loop) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) { return p.HasMovie() ? p.movie->SetLoop(loop) : kVeskFailed; });
}

VeskResult* VeskPlayer::Invoke(VeskResult* result, const char16_t* name, uint32_t count,
                               const char16_t* const* arguments) {
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) {
        if (name == nullptr || count > 63)
            return kVeskBadArgument;
        return p.movie->Invoke(name, static_cast<int32_t>(count), arguments);
    });
}

VeskResult* VeskPlayer::InvokeNoArgs(VeskResult* result, const char16_t* name) {
    return Invoke(result, name, 0, nullptr);
}

VeskResult* VeskPlayer::MouseEvent(VeskResult* result, int32_t x, int32_t y, int32_t kind, int32_t extra) {
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) { return p.movie->MouseEvent(x, y, kind, extra); });
}

VeskResult* VeskPlayer::KeyEvent(VeskResult* result, int32_t code, int32_t state, int32_t modifiers) {
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) { return p.movie->KeyEvent(code, state, modifiers); });
}

VeskResult* VeskPlayer::TextInput(VeskResult* result, const char16_t* text, int32_t state, int32_t value) {
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) { return p.movie->TextInput(text, state, value); });
}
VeskResult* VeskPlayer::GetVariableString(VeskResult* result, const char16_t*, VeskReferenceWriter*) {
    return Call(m_player, result, Kind::kMovie, MovieOperation);
}
VeskResult* VeskPlayer::GetVariableNumber(VeskResult* result, const char16_t*, double*) {
    return Call(m_player, result, Kind::kMovie, MovieOperation);
}
VeskResult* VeskPlayer::GetVariableBool(VeskResult* result, const char16_t*, bool*) {
    return Call(m_player, result, Kind::kMovie, MovieOperation);
}
VeskResult* VeskPlayer::SetVariableString(VeskResult* result, const char16_t*, const char16_t*, int32_t) {
    return Call(m_player, result, Kind::kMovie, MovieOperation);
}
VeskResult* VeskPlayer::SetVariableNumber(VeskResult* result, const char16_t*, double, int32_t) {
    return Call(m_player, result, Kind::kMovie, MovieOperation);
}
VeskResult* VeskPlayer::SetVariableBool(VeskResult* result, const char16_t*, bool, int32_t) {
    return Call(m_player, result, Kind::kMovie, MovieOperation);
}
VeskResult* VeskPlayer::ReleaseCachedResources(VeskResult* result, int32_t) {
    return Call(m_player, result, Kind::kMovie, MovieOperation);
}
VeskResult* VeskPlayer::GetBackgroundColor(VeskResult* result, uint8_t* rgba) {
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) {
        return rgba != nullptr ? p.movie->GetBackgroundColor(rgba) : kVeskBadArgument;
    });
}
VeskResult* VeskPlayer::GetMovieSize(VeskResult* result, uint16_t* width, uint16_t* height) {
    return Call(m_player, result, Kind::kMovie, [&](PlayerObject& p) {
        if (width)
            *width = p.movie->stageWidth;
        if (height)
            *height = p.movie->stageHeight;
        return kVeskOk;
    });
}

uint32_t VeskPlayer::GetCurrentFrame() {
    return Query<uint32_t>(m_player, 0, [](PlayerObject& p) { return p.HasRunningMovie() ? p.movie->GetCurrentFrame() : 0u; });
}
uint32_t VeskPlayer::GetFrameCount() {
    return Query<uint32_t>(m_player, 0, [](PlayerObject& p) { return p.HasRunningMovie() ? p.movie->GetFrameCount() : 0u; });
}
int32_t VeskPlayer::IsPaused() {
    return Query<int32_t>(m_player, 1, [](PlayerObject& p) { return p.HasRunningMovie() ? p.movie->paused : 1; });
}
const char* VeskPlayer::GetMetadata() {
    return Query<const char*>(m_player, nullptr, [](PlayerObject& p) -> const char* {
        return p.HasRunningMovie() ? p.movie->metadata : nullptr;
    });
}
uint64_t VeskPlayer::GetElapsedTime() {
    return Query<uint64_t>(m_player, 0, [](PlayerObject& p) { return p.HasRunningMovie() ? p.movie->elapsed : uint64_t(0); });
}
uint64_t VeskPlayer::GetReservedTime() { return Query<uint64_t>(m_player, 0, [](PlayerObject&) { return uint64_t(0); }); }

VeskResult* VeskPlayer::SetViewportSize(VeskResult* result, uint16_t width, uint16_t height) {
    return Call(m_player, result, Kind::kBeforeLoad, [&](PlayerObject& p) {
        p.viewportWidth = width;
        p.viewportHeight = height;
        return kVeskOk;
    });
}

VeskResult* VeskPlayer::GetViewportSize(VeskResult* result, uint16_t* width, uint16_t* height) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        if (width)
            *width = p.viewportWidth;
        if (height)
            *height = p.viewportHeight;
        return kVeskOk;
    });
}

VeskResult* VeskPlayer::SetDisplayOffset(VeskResult* result, int16_t x, int16_t y) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        p.offsetX = x;
        p.offsetY = y;
        return kVeskOk;
    });
}

VeskResult* VeskPlayer::GetDisplayOffset(VeskResult* result, int16_t* x, int16_t* y) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        if (x)
            *x = p.offsetX;
        if (y)
            *y = p.offsetY;
        return kVeskOk;
    });
}

VeskResult* VeskPlayer::SetQuality(VeskResult* result, int32_t flags) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) { return p.SetQuality(flags); });
}
int32_t VeskPlayer::GetQuality() { return Query<int32_t>(m_player, 0, [](PlayerObject& p) { return p.quality; }); }

VeskResult* VeskPlayer::SetRenderer(VeskResult* result, VeskRenderer* renderer) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) { return p.SetRenderer(renderer); });
}
VeskRenderer* VeskPlayer::GetRenderer() {
    return Query<VeskRenderer*>(m_player, nullptr, [](PlayerObject& p) { return p.renderer; });
}

VeskResult* VeskPlayer::SetHostListener(VeskResult* result, VeskHostListener* listener) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        p.listener = listener ? listener : DefaultHostListener();
        return kVeskOk;
    });
}
VeskHostListener* VeskPlayer::GetHostListener() {
    return Query<VeskHostListener*>(m_player, nullptr, [](PlayerObject& p) { return p.listener; });
}

VeskResult* VeskPlayer::SetCharacterSet(VeskResult* result, const char* name) {
    return Call(m_player, result, Kind::kBeforeLoad, [&](PlayerObject& p) {
        if (name == nullptr || name[0] == 0) {
            p.characterSet.Release();
            return kVeskOk;
        }
        SharedByteString text(name, p.owner);
        if (text.IsEmpty())
            return kVeskFailed; // no memory: the old name stays
        p.characterSet = text;
        return kVeskOk;
    });
}

VeskResult* VeskPlayer::SetBatchQuads(VeskResult* result, uint8_t value) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        p.batchQuads = value;
        return kVeskOk;
    });
}
uint8_t VeskPlayer::GetBatchQuads() { return Query<uint8_t>(m_player, 0, [](PlayerObject& p) { return p.batchQuads; }); }

VeskResult* VeskPlayer::SetUseVertexBuffers(VeskResult* result, uint8_t value) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        p.useVertexBuffers = value;
        return kVeskOk;
    });
}
uint8_t VeskPlayer::GetUseVertexBuffers() {
    return Query<uint8_t>(m_player, 0, [](PlayerObject& p) { return p.useVertexBuffers; });
}

VeskResult* VeskPlayer::SetVertexBufferMinimum(VeskResult* result, int32_t value) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        p.vertexBufferMinimum = value;
        return kVeskOk;
    });
}
int32_t VeskPlayer::GetVertexBufferMinimum() {
    return Query<int32_t>(m_player, 0, [](PlayerObject& p) { return p.vertexBufferMinimum; });
}

VeskResult* VeskPlayer::SetOptionD(VeskResult* result, int32_t value) {
    return Call(m_player, result, Kind::kBeforeLoad, [&](PlayerObject& p) {
        if (value < 12)
            return kVeskBadArgument;
        p.optionD = value;
        return kVeskOk;
    });
}
int32_t VeskPlayer::GetOptionD() { return Query<int32_t>(m_player, 0, [](PlayerObject& p) { return p.optionD; }); }

VeskResult* VeskPlayer::SetMemoryLimit(VeskResult* result, int32_t index, int32_t value) {
    return Call(m_player, result, Kind::kBeforeLoad, [&](PlayerObject& p) {
        if (index != 0 && index != 1)
            return kVeskFailed;
        p.memoryLimit[index] = value;
        return kVeskOk;
    });
}
int32_t VeskPlayer::GetMemoryLimit(int32_t index) {
    return Query<int32_t>(m_player, 0, [&](PlayerObject& p) { return index == 0 || index == 1 ? p.memoryLimit[index] : 0; });
}
int32_t VeskPlayer::GetMemoryUse(int32_t index) {
    return Query<int32_t>(m_player, 0, [&](PlayerObject& p) { return index == 0 || index == 1 ? p.memoryUse[index] : 0; });
}

int32_t VeskPlayer::GetSerialNumber() {
    return Query<int32_t>(m_player, 0, [](PlayerObject& p) { return p.serialNumber; });
}

VeskTweens* VeskPlayer::GetTweens() {
    static VeskTweens empty(nullptr);
    return Query<VeskTweens*>(m_player, &empty, [](PlayerObject& p) { return &p.tweens; });
}

VeskResult* VeskPlayer::Reserved1(VeskResult* result, int32_t) {
    return Call(m_player, result, Kind::kAny, [](PlayerObject&) { return kVeskNotSupported; });
}
VeskResult* VeskPlayer::Reserved2(VeskResult* result, int32_t) {
    return Call(m_player, result, Kind::kAny, [](PlayerObject&) { return kVeskNotSupported; });
}
int32_t VeskPlayer::ReservedQuery() { return Query<int32_t>(m_player, 0, [](PlayerObject&) { return 0; }); }

VeskResult* VeskTweens::AddTween(VeskResult* result, const VeskTweenDescription*) {
    // The tween list is run by the movie; until a movie can play nothing is usable.
    return Call(m_player, result, Kind::kAny, [](PlayerObject&) { return kVeskFailed; });
}

VeskResult* VeskTweens::RemoveTween(VeskResult* result, const char16_t*, int32_t) {
    return Call(m_player, result, Kind::kAny, [](PlayerObject&) { return kVeskFailed; });
}

VeskResult* VeskTweens::SetScriptOption(VeskResult* result, uint8_t value) {
    return Call(m_player, result, Kind::kAny, [&](PlayerObject& p) {
        p.scriptOption = value;
        return kVeskOk;
    });
}

} // namespace Vesk
