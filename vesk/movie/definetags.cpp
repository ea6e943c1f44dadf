// Definition tag handlers: each records where its character's body lies and reads
// only the fixed fields in front of it.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/system/playermemory.h"
#include "vesk/veskhostservices.h"

#include <cstring>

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
    kLocalisedFontLibrary = 251,
    kLocalisedFontLibraryPlain = 252,
    kFontLibrary = 253,
    kExternalImage = 254,
};

constexpr int32_t kLibraryFontReady = 2;
constexpr int32_t kLibraryFontPending = 1;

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
        if (jpegTablesEnd == 0) {
            jpegTablesStart = r.position;
            jpegTablesEnd = r.tagEnd;
        }
        if (r.data == root->dataBuffer)
            root->PrepareJpegTables(r.position, r.tagEnd < r.length ? r.tagEnd : r.length);
        return kDefinitionHandled;
    case kExternalImage: DefineExternalImageTag(); return kDefinitionHandled;
    case kFontLibrary: DefineFontLibraryTag(); return kDefinitionHandled;
    case kLocalisedFontLibrary:
    case kLocalisedFontLibraryPlain: DefineLocalisedFontTag(code); return kDefinitionHandled;
    case kDefineBits:
    case kDefineBitsLossless:
    case kDefineBitsJpeg2:
    case kDefineBitsJpeg3:
    case kDefineBitsLossless2:
    case kRawBitmap:
        if (CharacterDef* c = create(CharacterDef::kBitmap)) {
            BitmapCore::Reset(&c->u.bitmap, player != nullptr ? &player->bitmaps : nullptr,
                              player != nullptr ? player->heap : nullptr);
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

void ScriptThread::DefineExternalImageTag() {
    CorePlayer* player = root->player;
    const int32_t start = reader.tagStart;
    CharacterDef* c = root->CreateCharacter(reader.GetWord());
    if (c == nullptr)
        return;
    c->type = CharacterDef::kBitmap;
    c->tagCode = static_cast<uint8_t>(kExternalImage);
    c->data = reader.data + start;
    const int32_t end = reader.tagEnd < reader.length ? reader.tagEnd : reader.length;
    c->dataLength = reader.position < end ? static_cast<uint32_t>(end - reader.position) : 0;
    BitmapCore* b = &c->u.bitmap;
    BitmapCore::Reset(b, player != nullptr ? &player->bitmaps : nullptr, player != nullptr ? player->heap : nullptr);
    const int32_t w = reader.GetWord();
    const int32_t h = reader.GetWord();
    const char* name = reader.GetStringChecked();
    void* handle = nullptr;
    if (name != nullptr && player != nullptr && player->hostServices != nullptr)
        handle = player->hostServices->OpenExternalImage(name, root);
    if (BitmapCore::Create(b, BitmapCore::kBgra32, w, h, nullptr, true)) {
        b->externalName = name;
        b->externalHandle = handle;
    }
}

void ScriptThread::DefineFontLibraryTag() {
    const int32_t id = reader.GetWord();
    CharacterDef* existing = root->FindCharacter(id);
    if (existing != nullptr && existing->type == CharacterDef::kFont && existing->u.font.library != nullptr)
        return;
    const char* name = reader.GetStringChecked();
    if (name == nullptr)
        return;
    VeskHostServices* host = root->player != nullptr ? root->player->hostServices : nullptr;
    if (existing != nullptr) {
        if (existing->type == CharacterDef::kFont && host != nullptr)
            existing->u.font.library = host->OpenFontLibrary(name, this);
        return;
    }
    LoadExternalFont(id, name, kFontLibrary, nullptr, false, false);
}

void ScriptThread::DefineLocalisedFontTag(int32_t code) {
    const int32_t id = reader.GetWord();
    CharacterDef* existing = root->FindCharacter(id);
    if (existing != nullptr && existing->type == CharacterDef::kFont && existing->u.font.library != nullptr)
        return;
    const char* library = reader.GetStringChecked();
    const char* overrideName = nullptr;
    bool bold = false;
    bool italic = false;
    if (code == kLocalisedFontLibrary) {
        overrideName = reader.GetStringChecked();
        bold = reader.GetBit();
        italic = reader.GetBit();
        reader.AlignBits();
    }
    const char* language = root->player != nullptr ? root->player->languageName : nullptr;
    if (language != nullptr) {
        const uint32_t pairs = reader.GetWordChecked();
        const char* chosen = nullptr;
        for (uint32_t i = 0; i < pairs && chosen == nullptr; ++i) {
            const char* name = reader.GetStringChecked();
            const char* lib = reader.GetStringChecked();
            if (name == nullptr || lib == nullptr)
                break;
            if (std::strcmp(name, language) == 0)
                chosen = lib;
        }
        library = chosen;
    }
    if (library == nullptr || library[0] == 0)
        return;
    LoadExternalFont(id, library, code, overrideName, bold, italic);
}

void ScriptThread::LoadExternalFont(int32_t id, const char* libraryName, int32_t code, const char* overrideName,
                                    bool bold, bool italic) {
    (void)code;
    CorePlayer* player = root->player;
    VeskHostServices* host = player != nullptr ? player->hostServices : nullptr;
    if (host == nullptr)
        return;
    void* library = host->OpenFontLibrary(libraryName, this);
    if (library == nullptr)
        return;
    const int32_t state = host->FontLibraryState(library);
    if (state == kLibraryFontReady) {
        DefineFontFromLibrary(id, library, overrideName, bold, italic);
    } else if (state == kLibraryFontPending) {
        PendingFont pending{id, library, overrideName, bold, italic};
        if (!pendingFonts.Append(pending))
            host->ReleaseFontLibrary(library);
    } else {
        host->ReleaseFontLibrary(library);
    }
}

CharacterDef* ScriptThread::DefineFontFromLibrary(int32_t id, void* library, const char* overrideName, bool bold,
                                                  bool italic) {
    VeskHostServices* host = root->player != nullptr ? root->player->hostServices : nullptr;
    if (host == nullptr)
        return nullptr;
    const uint8_t* end = nullptr;
    const uint8_t* body = host->FontLibraryData(library, &end);
    if (body == nullptr || end == nullptr || end <= body || end - body > SwfReader::kOpenTagEnd) {
        host->ReleaseFontLibrary(library);
        return nullptr;
    }
    const SwfReader saved = reader;
    const int32_t length = static_cast<int32_t>(end - body);
    SwfReader::Init(&reader, body, length, nullptr, 0, saved.textVersion);
    reader.tagStart = 0;
    reader.tagEnd = length;
    reader.tagCode = kDefineFont3;
    DefineFontTag(id, overrideName, bold, italic);
    reader = saved;
    CharacterDef* font = root->FindCharacter(id);
    if (font != nullptr && font->type == CharacterDef::kFont && font->u.font.library == nullptr)
        font->u.font.library = library;
    else
        host->ReleaseFontLibrary(library);
    return font;
}

int32_t ScriptThread::RetryPendingFonts() {
    if (pendingFonts.Count() == 0 || root == nullptr)
        return kStatusOk;
    VeskHostServices* host = root->player != nullptr ? root->player->hostServices : nullptr;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < pendingFonts.Count(); ++i) {
        PendingFont p = pendingFonts[i];
        const int32_t state = host != nullptr ? host->FontLibraryState(p.library) : 0;
        if (state == kLibraryFontReady)
            DefineFontFromLibrary(p.id, p.library, p.overrideName, p.bold, p.italic);
        else if (state == kLibraryFontPending)
            pendingFonts[kept++] = p;
        else if (host != nullptr)
            host->ReleaseFontLibrary(p.library);
    }
    pendingFonts.RemoveRange(kept, pendingFonts.Count() - kept);
    return kept > 0 && host != nullptr && host->FontsStillLoading(this) ? kStatusNotReady : kStatusOk;
}

} // namespace Vesk
