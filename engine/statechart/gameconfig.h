#pragma once
// The game's language configuration (object 3021): the languages the shipped data
// has for text and for sound, and the fallback. Once loaded it corrects the current
// text and sound languages against its lists; the options code calls the same
// selections when the player picks a language.

#include "app/systemclasses.h"
#include "engine/object/managedobject.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class GameConfig : public ManagedObject {
    KV_REFLECTED_CLASS(GameConfig)

public:
    static constexpr ObjectID kObjectID = 3021;

    GameConfig() = default;
    ~GameConfig() override = default;

    // Two counted lists of int32 languages, then the default. A negative count or
    // one beyond the bytes left fails the stream and changes nothing.
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;

    bool IsTextLanguageSupported(int32_t language) const;
    bool IsSoundLanguageSupported(int32_t language) const;
    // Sets the text language and the subtitle language.
    void SelectTextLanguage(int32_t requested);
    // Sets the sound language and returns it.
    int32_t SelectSoundLanguage(int32_t requested);
    // Nothing without a context (the stream the object was read from).
    void Apply(const void* context);

    SmallArray<int32_t>& GetSupportedTextLanguages() { return m_text; }
    SmallArray<int32_t>& GetSupportedSoundLanguages() { return m_sound; }
    int32_t GetDefaultLanguage() const { return m_default; }
    void SetDefaultLanguage(int32_t language) { m_default = language; }

    // The bootstrap's steps: bind and load object 3021, waiting; and release it.
    static void LoadAtBootstrap();
    static void ReleaseAtShutdown();
    // The loaded configuration, or null.
    static GameConfig* Get();

private:
    friend struct GameConfigLayout;
    static bool Contains(const SmallArray<int32_t>& list, int32_t language);

    SmallArray<int32_t> m_text;
    SmallArray<int32_t> m_sound;
    int32_t m_default = Language_English;
};
