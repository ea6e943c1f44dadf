#pragma once
// One character a movie defines, kept in its root movie's dictionary by id.

#include "vesk/movie/bitmapcore.h"
#include "vesk/render/fixedgeometry.h"

#include <cstdint>

namespace Vesk {

class MovieStream;

struct CharacterDef {
    enum Type : uint8_t {
        kShape = 0,
        kBitmap = 1,
        kButton = 2,
        kFont = 3,
        kText = 4,
        kSprite = 6,
        kMorphShape = 7,
        kEditText = 9,
        kAlias = 96,        // data is the target record
        kLoadedMovie = 97,  // placeholder of a loaded movie, id -3
        kRootCharacter = 98 // a movie's own root, id 0xFFFE
    };

    CharacterDef* next;
    MovieStream* owner;
    const void* data;
    uint32_t dataLength;
    SRect bounds;
    char* exportedName; // a key of one of the owner's name tables, not owned here
    int32_t keep;
    uint8_t copy;
    uint8_t type;
    uint8_t tagCode;
    uint8_t fillFlag;
    int16_t id;
    void* renderCache;
    union {
        BitmapCore bitmap; // pixels in player memory, released on purge
        struct {
            const uint8_t* cxform; // the CXFORM of DefineButtonCxform, or none
            uint8_t trackAsMenu;
        } button;
        struct {
            uint16_t glyphCount;
            uint8_t flags;
            uint8_t language;
            uint8_t nameLength;
            void* library;
            char* fontName; // owned
        } font;
        struct {
            int32_t frameCount;
            int32_t bodyLength;
            uint8_t initActionsQueued;
        } sprite;
        SRect morphEndBounds;
    } u;

    const CharacterDef* AliasTarget() const { return static_cast<const CharacterDef*>(data); }
};

} // namespace Vesk
