// Prints the virtual pad live from the keyboard, the mouse and any attached controller.
//   input_probe [--frames N] [--select I]
// Opens a small window (keyboard and mouse input go to it), reads the input settings
// (Kestrin2.ini and DefaultBindings.map of the current folder) and prints one line per
// tenth of a second. Escape or closing the window ends it; --frames ends after N frames.
#include "app/input/inputbinding.h"
#include "app/input/inputmanager.h"
#include "app/input/mousekeyboardpad.h"
#include "app/input/virtualpad.h"
#include "app/inputsettings.h"
#include "app/timebase.h"
#include "kestle/memory/membootstrap.h"
#include "platform/input/sdlinput.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A keyboard profile for machines without a binding file: arrows move, WASD look.
void FillProbeProfile(InputMap* map) {
    struct Key {
        int32_t slot, device, index;
    };
    static constexpr Key kKeys[] = {
        {Pad::Button1, 1, 0x39},         {Pad::Button2, 1, 0x1D},  {Pad::Button3, 2, 0},     {Pad::Button4, 2, 1},
        {Pad::PadUp, 1, 0x02},           {Pad::PadRight, 1, 0x03}, {Pad::PadDown, 1, 0x04},  {Pad::PadLeft, 1, 0x05},
        {Pad::Select, 1, 0x0F},          {Pad::Start, 1, 0x1C},    {Pad::ShoulderLeft1, 1, 0x10},
        {Pad::ShoulderRight1, 1, 0x12},  {Pad::ShoulderLeft2, 1, 0x2A}, {Pad::ShoulderRight2, 1, 0x2C},
        {Pad::StickLeft, 1, 0x2E},       {Pad::StickRight, 1, 0x2F},
        {InputMap::LeftStickUp, 1, 0xC8},   {InputMap::LeftStickDown, 1, 0xD0},
        {InputMap::LeftStickLeft, 1, 0xCB}, {InputMap::LeftStickRight, 1, 0xCD},
        {InputMap::RightStickUp, 1, 0x11},  {InputMap::RightStickDown, 1, 0x1F},
        {InputMap::RightStickLeft, 1, 0x1E}, {InputMap::RightStickRight, 1, 0x20}};
    for (const Key& k : kKeys) {
        map->bindings[k.slot].device = k.device;
        map->bindings[k.slot].control = InputBinding::kButton;
        map->bindings[k.slot].index = k.index;
    }
}

bool IsEmptyMap(const InputMap* map) {
    for (const InputBinding& b : map->bindings) {
        if (b.device != InputBinding::kNone)
            return false;
    }
    return true;
}

void PumpProbeEvents(bool* quit) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT)
            *quit = true;
        Platform::Input::FeedSdlEvent(&e);
    }
    Platform::Input::ApplySdlRequests();
}

} // namespace

int main(int argc, char** argv) {
    long frames = -1;
    int select = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::strtol(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--select") && i + 1 < argc)
            select = int(std::strtol(argv[++i], nullptr, 10));
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--select I]\n", argv[0]);
            return 2;
        }
    }
    if (!System::Memory::BootstrapStart()) {
        std::fprintf(stderr, "input_probe: memory bootstrap failed\n");
        return 1;
    }
    System::InitTimeBase();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0 && SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "input_probe: SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Input probe", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 360, 0);
    if (!window) {
        std::fprintf(stderr, "input_probe: no window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    Platform::Input::StartSdlInput();
    Platform::Input::SetSdlWindowPresent(true);
    bool quit = false;
    PumpProbeEvents(&quit); // controllers present at start are announced now

    InputManager* manager = InputManager::Create();
    if (!manager || !manager->GetVirtualPad()) {
        std::fprintf(stderr, "input_probe: no keyboard and mouse\n");
        return 1;
    }
    InputSettings::Load();
    for (int32_t i = 0; i < VirtualPad::kProfileCount; ++i) {
        if (InputMap* map = manager->GetDeviceMap(i); map && IsEmptyMap(map))
            FillProbeProfile(map);
    }
    manager->ApplyBindings();
    if (select >= 0)
        manager->SelectDevice(select);
    std::printf("devices:\n");
    for (int32_t i = 0; i < manager->GetDeviceCount(); ++i) {
        char name[InputSettings::kSectionLength];
        InputSettings::NameToText(manager->GetDeviceName(i), name, sizeof(name));
        std::printf("  %d %s (%04x:%04x)%s\n", i, name, manager->GetDeviceVendorID(i), manager->GetDeviceProductID(i),
                    i == manager->GetSelectedIndex() ? " selected" : "");
    }
    const bool tty = isatty(STDOUT_FILENO);
    Pad* pad = manager->GetPad(0);
    for (long frame = 0; !quit && frame != frames; ++frame) {
        PumpProbeEvents(&quit);
        manager->Update();
        if (pad->IsEscapeJustPressed())
            quit = true;
        if (frame % 6 == 0 || frame + 1 == frames) {
            char buttons[Pad::NbButtons + 1];
            for (int32_t b = 0; b < Pad::NbButtons; ++b)
                buttons[b] = pad->IsButtonDown(b, 0) ? "1234DLURsSlLrRlr"[b] : '.';
            buttons[Pad::NbButtons] = 0;
            const zefVector4 left = pad->GetStickValue(Pad::Left, 0);
            const zefVector4 right = pad->GetStickValue(Pad::Right, 0);
            std::printf("%s%d %s L(%+.2f %+.2f) R(%+7.2f %+7.2f) wheel %+4d cursor %4d %3d look %d%s",
                        tty ? "\r" : "", manager->GetSelectedIndex(), buttons, double(left.x), double(left.y),
                        double(right.x), double(right.y), pad->GetMouseWheel(), MouseKeyboardPad::GetCursorX(),
                        MouseKeyboardPad::GetCursorY(), MouseKeyboardPad::IsMouseLookActive() ? 1 : 0,
                        tty ? "" : "\n");
            std::fflush(stdout);
        }
        SDL_Delay(16);
    }
    if (tty)
        std::printf("\n");
    InputManager::Destroy();
    Platform::Input::StopSdlInput();
    SDL_DestroyWindow(window);
    SDL_Quit();
    System::Memory::BootstrapStop();
    return 0;
}
