// The timeline: one tag at a time, frame stepping, seeking and looping.
#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"

namespace Vesk {

namespace {

enum ControlTag : int32_t {
    kShowFrame = 1,
    kPlaceObject = 4,
    kRemoveObject = 5,
    kSetBackgroundColor = 9,
    kDoAction = 12,
    kPlaceObject2 = 26,
    kRemoveObject2 = 28,
    kFrameLabel = 43,
    kDoInitAction = 59,
    kPlaceObject3 = 70,
    kImportAssets2 = 71,
    kFirstPlayerTag = 251,
    kLastPlayerTag = 254,
};

constexpr int32_t kRootCharacterId = 0xFFFE;

} // namespace

int32_t ScriptThread::DoTag() {
    if (threadFlags & kEndReached)
        return kStatusEnd;
    if (root == nullptr || !root->ImportsReady())
        return kStatusNotReady;
    CorePlayer* player = root->player;
    const int32_t limit = root->dataLength;
    if (reader.length < limit && reader.data == root->dataBuffer) {
        reader.length = limit;
        reader.sizeLimit = SwfReader::kNoLimit;
    }
    const int32_t code = reader.ReadTagHeader(limit);
    if (code == SwfReader::kTagIncomplete)
        return kStatusNotReady;
    if (code == SwfReader::kTagMalformed) {
        if (player != nullptr)
            player->SetBadMovie();
        return -1;
    }
    if (code < kFirstPlayerTag || code > kLastPlayerTag) {
        // A held stream and fonts still loading wait at this tag.
        if ((player != nullptr && player->IsStreamHeld(root)) || RetryPendingFonts() == kStatusNotReady) {
            reader.position = reader.tagStart;
            return kStatusNotReady;
        }
    }
    const int32_t defined = HandleDefinitionTag(code);
    if (defined == kUnsupportedMovie) {
        root->state = 0;
        return kUnsupportedMovie;
    }
    if (defined == kNotDefinition) {
        if (code == kImportAssets2) {
            ImportAssets2();
        } else if (!(root->timelineOnly && this == root)) {
            DisplayRoot* display = player != nullptr ? &player->display : nullptr;
            switch (code) {
            case kShowFrame: ++currentFrame; break;
            case kPlaceObject:
            case kPlaceObject2:
            case kPlaceObject3:
                if (display != nullptr) {
                    ++display->placingCounter;
                    display->PlaceObject(this, code, reader.position);
                    --display->placingCounter;
                }
                break;
            case kRemoveObject:
            case kRemoveObject2:
                if (display != nullptr)
                    display->RemoveObject(this, code, reader.position);
                break;
            case kSetBackgroundColor:
                if (display != nullptr) {
                    const SRgba c = reader.GetRgb(false);
                    display->SetBackground(static_cast<uint32_t>(c.red) << 16 | c.green << 8 | c.blue);
                }
                break;
            case kDoAction:
                if ((threadFlags & kActionsSuppressed) == 0 && player != nullptr) {
                    const int32_t end = reader.tagEnd < reader.length ? reader.tagEnd : reader.length;
                    player->actions.Queue(ActionQueue::kNormal, this, root, reader.data + reader.position,
                                          end - reader.position);
                }
                break;
            case kFrameLabel: frameLabel = reinterpret_cast<const char*>(reader.data + reader.position); break;
            case kDoInitAction: QueueInitActions(); break;
            default: break;
            }
        }
    }
    reader.position = reader.tagEnd;
    reader.bitCount = 0;
    return state;
}

int32_t ScriptThread::RunToFrame(int32_t frame) {
    int32_t status = kStatusOk;
    while (currentFrame < frame && status == kStatusOk &&
           !(root != nullptr && root->player != nullptr && root->player->shuttingDown))
        status = DoTag();
    return status;
}

int32_t ScriptThread::GotoFrame(int32_t frame, bool seek) {
    if (state != 0)
        return state;
    if (root == nullptr || (root->streamFlags & MovieStream::kHeaderParsed) == 0)
        return kStatusNotReady;
    if ((root->timelineOnly && this == root) || (threadFlags & kDisabled))
        return kStatusOk;
    CorePlayer* player = root->player;
    if (player == nullptr)
        return -2;
    if (node == nullptr) {
        if (root->FindCharacter(kRootCharacterId) == nullptr) {
            if (CharacterDef* c = root->CreateCharacter(kRootCharacterId))
                c->type = CharacterDef::kRootCharacter;
        }
        node = player->display.PlaceRootNode(this, level);
        if (node == nullptr)
            return -2;
    }
    if (!seek)
        return RunToFrame(frame);
    if (frame < currentFrame) {
        reader.position = firstFrame;
        reader.bitCount = 0;
        currentFrame = -1;
        frameLabel = nullptr;
        threadFlags &= ~kEndReached;
        player->display.RemoveAllChildren(this);
    }
    threadFlags |= kSeeking | kActionsSuppressed;
    int32_t status = RunToFrame(frame - 1);
    threadFlags &= ~kActionsSuppressed;
    if (status == kStatusOk)
        status = RunToFrame(frame);
    player->display.FinishRebuild(this);
    threadFlags &= ~kSeeking;
    return status;
}

int32_t ScriptThread::Advance(int32_t count, bool replayCurrent) {
    if (threadFlags & kSkipNextAdvance) {
        threadFlags &= ~kSkipNextAdvance;
        return kStatusOk;
    }
    if (threadFlags & kDisabled)
        return kStatusOk;
    ++enterFramePosted;
    clipEvents.Raise(kClipEventEnterFrame);
    ++clipEvents.enterFrameCount;
    if ((threadFlags & kPlaying) == 0 && !replayCurrent)
        return kStatusOk;
    int32_t status;
    if (replayCurrent) {
        const int32_t old = currentFrame;
        ++currentFrame;
        status = GotoFrame(old, true);
    } else {
        int32_t target = currentFrame + count;
        if (root == this && target > root->framesLoaded - 1)
            target = root->framesLoaded - 1;
        status = GotoFrame(target, false);
    }
    if (status == kStatusNotReady)
        return status;
    if (status == kUnsupportedMovie) {
        if (root != nullptr) {
            root->substituteRequested = true;
            if (root == this)
                root->PlaySubstitute();
        }
        if (root != this)
            StopPlaying();
    } else if (status < 0) {
        StopPlaying();
    } else if (status == kStatusEnd) {
        if ((threadFlags & kLoops) && frameCount > 1)
            status = GotoFrame(0, true);
        else
            StopPlaying();
    }
    return status;
}

uint32_t ScriptThread::Play(bool restartAtEnd) {
    threadFlags |= kPlayRequested;
    if (restartAtEnd && (threadFlags & kLoops) == 0 && currentFrame >= frameCount - 1) {
        StopPlaying();
        GotoFrame(0, true);
    }
    threadFlags |= kPlaying;
    return threadFlags;
}

int32_t ScriptThread::GotoAndStop(int32_t frame) {
    StopPlaying();
    return GotoFrame(frame > 0 ? frame : 0, true);
}

bool ScriptThread::IsReady() const {
    return root != nullptr && root->IsComplete() && root->ImportsReady();
}

void ScriptThread::ImportAssets2() {
    const int32_t start = reader.position;
    const char* url = reader.GetStringChecked();
    if (url == nullptr)
        return;
    const uint8_t download = reader.GetByteChecked();
    root->importData = start;
    root->importUrl = url;
    CorePlayer* player = root->player;
    if (player == nullptr)
        return;
    if (MovieStream* library = player->FindLoadedLibrary(url)) {
        root->importWait = library->level;
        if (library->streamFlags & MovieStream::kComplete)
            root->BeginImport(library);
    } else if (download != 0) {
        root->importWait = player->LoadLibrary(url);
    }
}

} // namespace Vesk
