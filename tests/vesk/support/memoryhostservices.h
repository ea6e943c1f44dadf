#pragma once
// In-memory host services for the player's tests. Two groups of slots grow here:
// the streams that loads by URL open, and the font library and external images.

#include "vesk/veskhostservices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VeskTest {

class MemoryHostServices : public Vesk::VeskHostServices {
public:
    // ---- data and image streams (loads by URL) ----



    // ---- font library and external images ----
    struct FontLibrary {
        std::string name;
        std::vector<uint8_t> body; // a DefineFont3 body from its flags byte
        int32_t state = 2;         // 0 failed, 1 loading, 2 ready
        int32_t opened = 0;
        int32_t released = 0;
    };
    struct ExternalImage {
        std::string name;
        uint32_t width;
        uint32_t height;
    };
    std::vector<FontLibrary> fontLibraries;
    std::vector<ExternalImage> images;
    std::vector<std::string> requestedLibraries;
    bool fontsLoading = false;

    // A font library serving a DefineFont3 body with that name and no glyphs.
    void AddFontLibrary(const std::string& library, const std::string& fontName, int32_t state = 2) {
        FontLibrary l;
        l.name = library;
        l.state = state;
        l.body = {0x80, 1, static_cast<uint8_t>(fontName.size())};
        l.body.insert(l.body.end(), fontName.begin(), fontName.end());
        l.body.insert(l.body.end(), {0, 0, 2, 0});
        fontLibraries.push_back(l);
    }
    void* OpenFontLibrary(const char* name, const void*) override {
        requestedLibraries.push_back(name);
        for (FontLibrary& l : fontLibraries)
            if (l.name == name) {
                ++l.opened;
                return &l;
            }
        return nullptr;
    }
    int32_t FontLibraryState(void* library) override { return static_cast<FontLibrary*>(library)->state; }
    const uint8_t* FontLibraryData(void* library, const uint8_t** end) override {
        auto* l = static_cast<FontLibrary*>(library);
        *end = l->body.data() + l->body.size();
        return l->body.data();
    }
    void ReleaseFontLibrary(void* library) override { ++static_cast<FontLibrary*>(library)->released; }
    bool FontsStillLoading(const void*) override { return fontsLoading; }
    void* OpenExternalImage(const char* name, const void*) override {
        for (ExternalImage& i : images)
            if (i.name == name)
                return &i;
        return nullptr;
    }


};

} // namespace VeskTest
