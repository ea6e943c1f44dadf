// Definition tag handlers: each records where its character's body lies and reads
// only the fixed fields in front of it.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"

namespace Vesk {

namespace {

enum TagCode : int32_t {
    kEnd = 0,
    kDefineShape = 2,
    kFreeCharacter = 3,
    kDefineBits = 6,
    kDefineButton = 7,
    kJpegTables = 8,
    kDefineText = 11,
    kDefineBitsLossless = 20,
    kDefineBitsJpeg2 = 21,
    kDefineShape2 = 22,
    kDefineButtonCxform = 23,
    kDefineShape3 = 32,
    kDefineText2 = 33,
    kDefineButton2 = 34,
    kDefineBitsJpeg3 = 35,
    kDefineBitsLossless2 = 36,
    kDefineEditText = 37,
    kDefineSprite = 39,
    kDefineMorphShape = 46,
    kDefineFont2 = 48,
    kExportAssets = 56,
    kImportAssets = 57,
    kScriptLimits = 65,
    kPreReleaseShapeA = 67,
    kPreReleaseMorphA = 68,
    kFileAttributes = 69,
    kDoAbcA = 72,
    kDefineFont3 = 75,
    kSymbolClass = 76,
    kPreReleaseShapeB = 80,
    kPreReleaseMorphB = 81,
    kDoAbcB = 82,
    kDefineShape4 = 83,
    kDefineMorphShape2 = 84,
    kAs3Tag85 = 85,
    kSceneAndFrameLabels = 86,
    kDefineBinaryData = 87,
    kRawBitmap = 199,
    kMovieValue = 249,
};

constexpr int32_t kErrorActionScript3 = 15;
constexpr uint8_t kFontBold = 0x01;
constexpr uint8_t kFontItalic = 0x02;
constexpr uint8_t kUseOutlines = 0x01; // in the second flags byte

void BodyFromHere(CharacterDef* c, const SwfReader& r) {
    c->data = r.data + r.position;
    const int32_t end = r.tagEnd < r.length ? r.tagEnd : r.length;
    c->dataLength = r.position < end ? static_cast<uint32_t>(end - r.position) : 0;
}

} // namespace

CharacterDef* ScriptThread::DefineFontTag(int32_t id, const char* overrideName, bool bold, bool italic) {
    if (root == nullptr)
        return nullptr;
    const int32_t code = reader.tagCode;
    const int32_t fontId = id >= 0 ? id : reader.GetWord();
    CharacterDef* font = root->CreateCharacter(fontId);
    if (font == nullptr)
        return nullptr;
    font->type = CharacterDef::kFont;
    font->tagCode = static_cast<uint8_t>(code);
    font->u.font.flags = reader.GetByte();
    const uint8_t language = reader.GetByte();
    font->u.font.language = language == 0 ? 1 : language;
    if (overrideName != nullptr)
        font->u.font.flags = static_cast<uint8_t>((font->u.font.flags & ~(kFontBold | kFontItalic)) |
                                                  (bold ? kFontBold : 0) | (italic ? kFontItalic : 0));
    const int32_t nameStart = reader.position;
    root->RegisterFontName(font, &reader, overrideName);
    font->u.font.glyphCount = reader.GetWord();
    const int32_t nameLength = reader.position - nameStart;
    font->u.font.nameLength = static_cast<uint8_t>(nameLength > 255 ? 255 : nameLength);
    BodyFromHere(font, reader);
    return font;
}

int32_t ScriptThread::HandleDefinitionTag(int32_t code) {
    if (root == nullptr)
        return kNotDefinition;
    SwfReader& r = reader;
    CorePlayer* player = root->player;
    auto create = [&](uint8_t type) -> CharacterDef* {
        CharacterDef* c = root->CreateCharacter(r.GetWord());
        if (c != nullptr) {
            c->type = type;
            c->tagCode = static_cast<uint8_t>(code);
        }
        return c;
    };
    switch (code) {
    case kEnd: threadFlags |= kEndReached; return kDefinitionHandled;
    case kDefineShape:
    case kDefineShape2:
    case kDefineShape3:
    case kDefineShape4:
    case kPreReleaseShapeA:
    case kPreReleaseShapeB:
        if (CharacterDef* c = create(CharacterDef::kShape)) {
            r.GetRect(&c->bounds);
            if (code == kDefineShape4 || code == kPreReleaseShapeA || code == kPreReleaseShapeB) {
                SRect edges;
                r.GetRect(&edges);
                if (code == kDefineShape4)
                    r.GetByte();
            }
            BodyFromHere(c, r);
        }
        return kDefinitionHandled;
    case kDefineMorphShape:
    case kDefineMorphShape2:
    case kPreReleaseMorphA:
    case kPreReleaseMorphB:
        if (CharacterDef* c = create(CharacterDef::kMorphShape)) {
            r.GetRect(&c->bounds);
            r.GetRect(&c->u.morphEndBounds);
            if (code != kDefineMorphShape) {
                SRect edges;
                r.GetRect(&edges);
                r.GetRect(&edges);
                if (code == kDefineMorphShape2)
                    r.GetByte();
            }
            BodyFromHere(c, r);
        }
        return kDefinitionHandled;
    case kDefineButton:
    case kDefineButton2:
        if (CharacterDef* c = create(CharacterDef::kButton)) {
            c->u.button.trackAsMenu = code == kDefineButton2 ? r.GetByte() : 0;
            BodyFromHere(c, r);
        }
        return kDefinitionHandled;
    case kDefineText:
    case kDefineText2:
        if (CharacterDef* c = create(CharacterDef::kText)) {
            r.GetRect(&c->bounds);
            BodyFromHere(c, r);
        }
        return kDefinitionHandled;
    case kDefineEditText:
        if (CharacterDef* c = create(CharacterDef::kEditText)) {
            r.GetRect(&c->bounds);
            BodyFromHere(c, r);
            const uint8_t* flags = static_cast<const uint8_t*>(c->data);
            const bool outlines = c->dataLength >= 2 && (flags[1] & kUseOutlines) != 0;
            if (!outlines && player != nullptr)
                player->deviceFonts = true;
        }
        return kDefinitionHandled;
    case kDefineSprite:
        if (CharacterDef* c = create(CharacterDef::kSprite)) {
            c->u.sprite.frameCount = r.GetWord();
            BodyFromHere(c, r);
            c->u.sprite.bodyLength = static_cast<int32_t>(c->dataLength);
            c->u.sprite.initActionsQueued = 0;
        }
        return kDefinitionHandled;
    case kDefineFont2:
    case kDefineFont3: DefineFontTag(-1, nullptr, false, false); return kDefinitionHandled;
    case kJpegTables:
        // The decoder of the shared tables comes with JPEG decoding; the body is
        // remembered for it.
        if (jpegTablesEnd == 0) {
            jpegTablesStart = r.position;
            jpegTablesEnd = r.tagEnd;
        }
        return kDefinitionHandled;
    case kDefineBits:
    case kDefineBitsLossless:
    case kDefineBitsJpeg2:
    case kDefineBitsJpeg3:
    case kDefineBitsLossless2:
    case kRawBitmap:
        if (CharacterDef* c = create(CharacterDef::kBitmap)) {
            // The decoder reads the tag again from its header, in whichever form
            // the movie wrote it.
            c->data = r.data + r.tagStart;
            const int32_t end = r.tagEnd < r.length ? r.tagEnd : r.length;
            c->dataLength = r.position < end ? static_cast<uint32_t>(end - r.position) : 0;
        }
        return kDefinitionHandled;
    case kMovieValue: root->privateValue = r.GetDWord(); return kDefinitionHandled;
    case kExportAssets: root->ExportAssets(); return kDefinitionHandled;
    case kDefineButtonCxform: SetButtonCxform(); return kDefinitionHandled;
    case kScriptLimits: root->SetScriptLimits(&r); return kDefinitionHandled;
    case kFreeCharacter:
    case kImportAssets:
    case kFileAttributes: return kDefinitionHandled;
    case kDoAbcA:
    case kDoAbcB:
    case kSymbolClass:
    case kAs3Tag85:
    case kSceneAndFrameLabels:
    case kDefineBinaryData:
        if (player != nullptr)
            player->ReportError(kErrorActionScript3);
        root->unloadRequested = true;
        return kUnsupportedMovie;
    default: return kNotDefinition;
    }
}

} // namespace Vesk
