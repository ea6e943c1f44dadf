#pragma once
// The UI's text-entry field as the main window reaches it: whether one exists, its
// state (states 2 and 3 take no characters) and the character codes typed into it.

#include <atomic>
#include <cstdint>

class TextEntryField {
public:
    static constexpr int32_t kRefusingState1 = 2;
    static constexpr int32_t kRefusingState2 = 3;

    TextEntryField() = default;
    virtual ~TextEntryField() = default;
    TextEntryField(const TextEntryField&) = delete;
    TextEntryField& operator=(const TextEntryField&) = delete;

    // Null while no field exists; returns the previous one. Not owned.
    static TextEntryField* Get() { return s_instance.load(std::memory_order_acquire); }
    static TextEntryField* SetInstance(TextEntryField* field) { return s_instance.exchange(field); }

    virtual int32_t GetState() { return 0; }
    bool AcceptsCharacters() { return GetState() != kRefusingState1 && GetState() != kRefusingState2; }
    virtual void OnCharacter(uint32_t code) { (void)code; }

private:
    static inline std::atomic<TextEntryField*> s_instance{nullptr};
};
