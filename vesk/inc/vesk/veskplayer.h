#pragma once
// The player handle: owns one player object. Every operation takes the player's
// lock, checks the handle (-13 when empty) and, for movie operations, the movie
// (-11 none, -31 not running). Hosts derive from it to name the player and to
// resolve and classify the references a movie loads.

#include "vesk/veskresult.h"

#include <cstdint>

namespace Vesk {

class PlayerObject;
class VeskHostListener;
class VeskRenderer;
class VeskReferenceWriter;
class VeskTweens;

class VeskPlayer {
public:
    VeskPlayer();
    virtual ~VeskPlayer();
    VeskPlayer(const VeskPlayer&) = delete;
    VeskPlayer& operator=(const VeskPlayer&) = delete;

    // Slot 1: a name for diagnostics.
    virtual const char* GetName();
    // Slots 2-5: notifications; slot 3 gets the stage size of each load (width low,
    // height high; 0 when the header could not be read).
    virtual void OnNotify2() {}
    virtual void OnMovieHeader(uint32_t /*packedSize*/) {}
    virtual void OnNotify4() {}
    virtual void OnNotify5() {}
    // Slot 6: the text the host's streams understand for a movie's reference; kind 0
    // image, 1 font, 2 movie file. The base hands the reference over unchanged.
    virtual VeskResult* ResolveImageReference(VeskResult* result, int32_t kind, const char* reference,
                                              VeskReferenceWriter* writer);
    // Slot 7: the resource class of a load (0: image movie, other: movie file).
    virtual VeskResult* ClassifyImageReference(VeskResult* result, int32_t defaultClass, const char* reference,
                                               const char* resolved, int32_t* classOut);

    VeskResult* LoadMovie(VeskResult* result, const void* data, uint32_t length, int32_t flag);
    VeskResult* LoadMovieFromUrl(VeskResult* result, const char* url);
    VeskResult* UnloadMovie(VeskResult* result);
    VeskResult* Display(VeskResult* result);
    VeskResult* Advance(VeskResult* result, uint32_t intervalLow, uint32_t intervalHigh, int32_t mode,
                        int32_t count);
    VeskResult* SetPaused(VeskResult* result, int32_t state);
    VeskResult* Stop(VeskResult* result);
    VeskResult* Play(VeskResult* result);
    VeskResult* Rewind(VeskResult* result);
    VeskResult* GotoFrame(VeskResult* result, uint32_t frame, bool play);
    VeskResult* SetLoop(VeskResult* result, bool loop);
    VeskResult* Invoke(VeskResult* result, const char16_t* name, uint32_t count, const char16_t* const* arguments);
    VeskResult* InvokeNoArgs(VeskResult* result, const char16_t* name);
    VeskResult* MouseEvent(VeskResult* result, int32_t x, int32_t y, int32_t kind, int32_t extra);
    VeskResult* KeyEvent(VeskResult* result, int32_t code, int32_t state, int32_t modifiers);
    VeskResult* TextInput(VeskResult* result, const char16_t* text, int32_t state, int32_t value);
    VeskResult* GetVariableString(VeskResult* result, const char16_t* path, VeskReferenceWriter* receiver);
    VeskResult* GetVariableNumber(VeskResult* result, const char16_t* path, double* value);
    VeskResult* GetVariableBool(VeskResult* result, const char16_t* path, bool* value);
    VeskResult* SetVariableString(VeskResult* result, const char16_t* path, const char16_t* value, int32_t flag);
    VeskResult* SetVariableNumber(VeskResult* result, const char16_t* path, double value, int32_t flag);
    VeskResult* SetVariableBool(VeskResult* result, const char16_t* path, bool value, int32_t flag);
    VeskResult* ReleaseCachedResources(VeskResult* result, int32_t selector);
    VeskResult* GetBackgroundColor(VeskResult* result, uint8_t rgba[4]);
    VeskResult* GetMovieSize(VeskResult* result, uint16_t* width, uint16_t* height);

    uint32_t GetCurrentFrame();
    uint32_t GetFrameCount();
    int32_t IsPaused();
    const char* GetMetadata();
    uint64_t GetElapsedTime();
    uint64_t GetReservedTime();

    VeskResult* SetViewportSize(VeskResult* result, uint16_t width, uint16_t height);
    VeskResult* GetViewportSize(VeskResult* result, uint16_t* width, uint16_t* height);
    VeskResult* SetDisplayOffset(VeskResult* result, int16_t x, int16_t y);
    VeskResult* GetDisplayOffset(VeskResult* result, int16_t* x, int16_t* y);
    VeskResult* SetQuality(VeskResult* result, int32_t flags);
    int32_t GetQuality();
    VeskResult* SetRenderer(VeskResult* result, VeskRenderer* renderer);
    VeskRenderer* GetRenderer();
    VeskResult* SetHostListener(VeskResult* result, VeskHostListener* listener);
    VeskHostListener* GetHostListener();
    VeskResult* SetCharacterSet(VeskResult* result, const char* name);

    VeskResult* SetBatchQuads(VeskResult* result, uint8_t value);        // option byte A
    uint8_t GetBatchQuads();
    VeskResult* SetUseVertexBuffers(VeskResult* result, uint8_t value);  // option byte B
    uint8_t GetUseVertexBuffers();
    VeskResult* SetVertexBufferMinimum(VeskResult* result, int32_t value); // option word C
    int32_t GetVertexBufferMinimum();
    VeskResult* SetOptionD(VeskResult* result, int32_t value);            // before load, at least 12
    int32_t GetOptionD();
    VeskResult* SetMemoryLimit(VeskResult* result, int32_t index, int32_t value);
    int32_t GetMemoryLimit(int32_t index);
    int32_t GetMemoryUse(int32_t index);

    int32_t GetSerialNumber();
    VeskTweens* GetTweens();
    VeskResult* Reserved1(VeskResult* result, int32_t value);
    VeskResult* Reserved2(VeskResult* result, int32_t value);
    int32_t ReservedQuery();

    PlayerObject* GetPlayerObject() const { return m_player; }

private:
    PlayerObject* m_player = nullptr;
};

// A tween as the host describes it.
struct VeskTweenDescription {
    const char16_t* target;
    int32_t property; // below 8
    int32_t easing;   // below 14
    double begin;
    double end;
    double duration; // seconds
    double control1;
    double control2;
    bool loop;
    const char16_t* onComplete;
};

// The player's tweens, reached through VeskPlayer::GetTweens.
class VeskTweens {
public:
    explicit VeskTweens(PlayerObject* player) : m_player(player) {}
    VeskResult* AddTween(VeskResult* result, const VeskTweenDescription* tween);
    VeskResult* RemoveTween(VeskResult* result, const char16_t* target, int32_t property);
    VeskResult* SetScriptOption(VeskResult* result, uint8_t value);

private:
    PlayerObject* m_player;
};

} // namespace Vesk
