#include "platform/gui2d/messagebox.h"

#include "platform/gui2d/gui2dstate.h"

#include <SDL.h>
#include <utility>

namespace Platform::Gui2d {

namespace {

MessageBoxScript* gScript = nullptr;

} // namespace

MessageBoxScript* SetMessageBoxScript(MessageBoxScript* script) {
    return std::exchange(gScript, script);
}

int32_t NeutralAnswer(uint32_t flags) {
    switch (flags & BoxFlag::ButtonMask) {
    case BoxFlag::Ok: return BoxAnswer::Ok;
    case BoxFlag::YesNo: return BoxAnswer::No;
    default: return BoxAnswer::Cancel;
    }
}

int32_t ShowMessageBox(WindowHandle owner, const std::u16string& text, const std::u16string& caption, uint32_t flags) {
    if (gScript) {
        MessageBoxScript::Record record{text, caption, flags};
        gScript->shown.push_back(record);
        if (gScript->answers.empty()) {
            if (gScript->unscripted)
                gScript->unscripted(record);
            return NeutralAnswer(flags);
        }
        const int32_t answer = gScript->answers.front();
        gScript->answers.pop_front();
        return answer;
    }
    const std::string text8 = Utf16ToUtf8(text), caption8 = Utf16ToUtf8(caption);
    std::vector<SDL_MessageBoxButtonData> buttons;
    const uint32_t enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (flags & BoxFlag::ButtonMask) {
    case BoxFlag::OkCancel:
        buttons = {{enter, BoxAnswer::Ok, "OK"}, {escape, BoxAnswer::Cancel, "Cancel"}};
        break;
    case BoxFlag::YesNoCancel:
        buttons = {{enter, BoxAnswer::Yes, "Yes"}, {0, BoxAnswer::No, "No"}, {escape, BoxAnswer::Cancel, "Cancel"}};
        break;
    case BoxFlag::YesNo: buttons = {{enter, BoxAnswer::Yes, "Yes"}, {escape, BoxAnswer::No, "No"}}; break;
    default: buttons = {{enter | escape, BoxAnswer::Ok, "OK"}}; break;
    }
    uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
    const uint32_t icon = flags & 0xF0;
    if (icon == BoxFlag::IconError)
        kind = SDL_MESSAGEBOX_ERROR;
    else if (icon == BoxFlag::IconWarning)
        kind = SDL_MESSAGEBOX_WARNING;
    WindowRecord* ownerRecord = FindWindowRecord(owner);
    SDL_MessageBoxData data{};
    data.flags = kind | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = ownerRecord ? ownerRecord->sdlWindow : nullptr;
    data.title = caption8.c_str();
    data.message = text8.c_str();
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        Log(LogLevel::Error, "message box cannot be shown (%s): %s: %s", SDL_GetError(), caption8.c_str(),
            text8.c_str());
        return NeutralAnswer(flags);
    }
    // Closing the box without a button is the choice that changes nothing.
    return chosen < 0 ? NeutralAnswer(flags) : chosen;
}

int32_t ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
    return ShowMessageBox(owner, Latin1ToUtf16(text), Latin1ToUtf16(caption), flags);
}

} // namespace Platform::Gui2d
