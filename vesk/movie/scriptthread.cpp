#include "vesk/movie/scriptthread.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/veskhostservices.h"

namespace Vesk {

namespace {
bool EqualIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}
} // namespace

int32_t ScriptThread::FindFrameLabel(const char* label, int32_t firstFrameWanted) {
    if (label == nullptr)
        return -1;
    // A copy of the reader keeps this thread's position whatever happens.
    SwfReader scan = reader;
    scan.position = firstFrame;
    scan.tagStart = 0;
    scan.tagEnd = SwfReader::kOpenTagEnd;
    scan.bitCount = 0;
    int32_t frame = 0;
    for (;;) {
        const int32_t code = scan.ReadTagHeader(scan.length);
        if (code == SwfReader::kTagIncomplete || code == SwfReader::kTagEnd)
            return -1;
        if (code == SwfReader::kTagMalformed) {
            if (root != nullptr && root->player != nullptr)
                root->player->SetBadMovie();
            return -1;
        }
        if (code == SwfReader::kTagShowFrame) {
            ++frame;
        } else if (code == SwfReader::kTagFrameLabel && frame >= firstFrameWanted) {
            const char* text = scan.GetString();
            if (text != nullptr && EqualIgnoringCase(text, label))
                return frame;
        }
        scan.position = scan.tagEnd;
    }
}

void ScriptThread::Init() {
    Finish();
    SwfReader::Init(&reader, nullptr, 0, nullptr);
    reader.position = -1;
    reader.tagEnd = -1;
    threadFlags = kInitialFlags;
    root = nullptr;
    linkedMovie = nullptr;
    node = nullptr;
    firstFrame = 0;
    currentFrame = -1;
    frameLabel = nullptr;
    state = 0;
    loadedFrameMarker = -1;
    loadedFrameMarkerPrevious = -1;
    clipEvents = ClipEvents{};
}

void ScriptThread::Finish() {
    VeskHostServices* host = nullptr;
    if (pendingFonts.Count() > 0 && root != nullptr && root->player != nullptr)
        host = root->player->hostServices;
    for (uint32_t i = 0; i < pendingFonts.Count(); ++i)
        if (host != nullptr)
            host->ReleaseFontLibrary(pendingFonts[i].library);
    pendingFonts.Destroy();
    clipEvents = ClipEvents{};
}

} // namespace Vesk
