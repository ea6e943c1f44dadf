// Movie data reception: bytes given at once or in chunks, the kind of content
// sniffed from the first chunk, compressed movies inflated while they arrive.
#include "vesk/core/coreplayer.h"
#include "vesk/core/sandboxcontext.h"
#include "vesk/movie/inflatestream.h"
#include "vesk/movie/moviechecks.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/substitutemovie.h"
#include "vesk/system/playermemory.h"

#include <cstring>
#include <new>

namespace Vesk {

namespace {

constexpr int32_t kStatusInflaterFailed = 1;
constexpr int32_t kStatusActionScript3 = 15;
constexpr int32_t kAs3Version = 9;
constexpr int32_t kAs3Answer = 3;

uint32_t DeclaredLength(const uint8_t* header) {
    return static_cast<uint32_t>(header[4]) | static_cast<uint32_t>(header[5]) << 8 |
           static_cast<uint32_t>(header[6]) << 16 | static_cast<uint32_t>(header[7]) << 24;
}

bool StartsWith(const uint8_t* data, int32_t length, const char* prefix, bool ignoreCase) {
    for (int32_t i = 0; prefix[i] != 0; ++i) {
        if (i >= length)
            return false;
        uint8_t c = data[i];
        if (ignoreCase && c >= 'a' && c <= 'z')
            c = static_cast<uint8_t>(c - 32);
        if (c != static_cast<uint8_t>(prefix[i]))
            return false;
    }
    return true;
}

SmallObjectHeap* ReceptionHeap(CorePlayer* player) { return player != nullptr ? player->heap : nullptr; }

} // namespace


void MovieStream::PublishBytesLoaded() {
    if (target == LoadTarget::kObject)
        publishedLoaded = contentKind == 1 ? dataLength : otherLength;
}

void MovieStream::PublishBytesTotal(int32_t total) {
    if (target == LoadTarget::kObject)
        publishedTotal = total < 0 ? 0 : total;
}

void MovieStream::SetExpectedSize(int32_t n) {
    totalLength = n;
    PublishBytesTotal(n);
}

uint16_t MovieStream::StartMovie(const uint8_t* bytes, int32_t length, int32_t ownership) {
    SmallObjectHeap* heap = ReceptionHeap(player);
    auto refuse = [&](int32_t newState) -> uint16_t {
        state = newState;
        if (ownership == kTakeOver)
            PlayerMemory::Free(const_cast<uint8_t*>(bytes));
        return 0;
    };
    if (bytes == nullptr || length < 0 || !AcceptMovie(bytes, length, true, true, player))
        return refuse(-1);
    const bool compressed = !StartsWith(bytes, length, "NQD", true) && !HasMovieSignature(bytes, length) &&
                            HasCompressedSignature(bytes, length);
    const uint32_t declared = DeclaredLength(bytes);
    if (declared > kMaxMovieBytes)
        return refuse(-1);
    // A stream started again lets go of what it held before.
    if (streamFlags & kOwnsData)
        PlayerMemory::Free(dataStorage);
    dataStorage = nullptr;
    dataBuffer = nullptr;
    dataLength = 0;
    streamFlags &= ~(kOwnsData | kHeaderParsed | kComplete | kCompressed);
    streamFlags |= kSwfHeaderSeen;
    contentKind = 1;
    std::memcpy(header, bytes, kHeaderBytes);
    capacity = declared;
    if (compressed) {
        streamFlags |= kCompressed;
        inflater = new (std::nothrow) Inflater(heap);
        if (inflater == nullptr || !inflater->Begin()) {
            delete inflater;
            inflater = nullptr;
            return refuse(-2);
        }
        dataStorage = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, capacity + 2));
        if (dataStorage == nullptr) {
            delete inflater;
            inflater = nullptr;
            return refuse(-2);
        }
        streamFlags |= kOwnsData;
        std::memcpy(dataStorage, bytes, kHeaderBytes);
        dataBuffer = dataStorage;
        dataLength = kHeaderBytes;
        const bool inflated = InflateMore(bytes + kHeaderBytes, length - kHeaderBytes);
        delete inflater;
        inflater = nullptr;
        if (ownership == kTakeOver)
            PlayerMemory::Free(const_cast<uint8_t*>(bytes));
        if (!inflated)
            return 0;
        dataStorage[0] = 'F';
        dataStorage[dataLength] = 0;
        if (!AcceptMovie(dataStorage, dataLength, false, false, player)) {
            state = -4;
            return 0;
        }
    } else {
        // What arrived is the lesser of the block and the declared length.
        const int32_t n = static_cast<uint32_t>(length) < declared ? length : static_cast<int32_t>(declared);
        if (ownership == kBorrow) {
            dataBuffer = bytes;
            streamFlags &= ~kOwnsData;
        } else if (ownership == kTakeOver) {
            dataStorage = const_cast<uint8_t*>(bytes);
            dataBuffer = dataStorage;
            streamFlags |= kOwnsData;
        } else {
            dataStorage = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(n) + 1));
            if (dataStorage == nullptr)
                return refuse(-2);
            std::memcpy(dataStorage, bytes, static_cast<size_t>(n));
            dataStorage[n] = 0;
            dataBuffer = dataStorage;
            streamFlags |= kOwnsData;
        }
        dataLength = n;
    }
    SwfReader::Init(&reader, dataBuffer, dataLength, this, kHeaderBytes, header[3], SwfReader::kNoLimit, 0);
    sandboxFlag = LocalSandboxFlag(dataBuffer, dataLength, localFile);
    if (dataLength >= 4 && dataBuffer[3] == kAs3Version && IsAs3Movie(dataBuffer, dataLength) == kAs3Answer) {
        ReplaceWithSubstitute();
        if (player != nullptr)
            player->ReportError(kStatusActionScript3);
    }
    AssignSecurityDomain(sandboxFlag == 1);
    ApplyVersion();
    PublishBytesLoaded();
    lastProgress = UpdateLoadProgress();
    return static_cast<uint16_t>(1 | (static_cast<uint32_t>(lastProgress) & 0xFF) << 8);
}

void MovieStream::ReplaceWithSubstitute() {
    if (streamFlags & kOwnsData)
        PlayerMemory::Free(dataStorage);
    dataStorage = nullptr;
    streamFlags &= ~(kOwnsData | kCompressed | kHeaderParsed | kComplete);
    dataBuffer = kSubstituteMovie;
    capacity = static_cast<uint32_t>(kSubstituteMovieSize);
    dataLength = static_cast<int32_t>(kSubstituteMovieSize);
    totalLength = dataLength;
    std::memcpy(header, kSubstituteMovie, kHeaderBytes);
    ApplyVersion();
    framesLoaded = 0;
    scanPosition = 0;
    SwfReader::Init(&reader, dataBuffer, dataLength, this, kHeaderBytes, header[3], SwfReader::kNoLimit, 0);
}

void MovieStream::PlaySubstitute() {
    ClearDefinitions();
    ReplaceWithSubstitute();
    state = 0;
    threadFlags &= ~kEndReached;
    firstFrame = 0;
    currentFrame = -1;
    frameLabel = nullptr;
    lastProgress = UpdateLoadProgress();
    reader.position = firstFrame;
}

bool MovieStream::InflateMore(const uint8_t* input, int32_t count) {
    if (inflater == nullptr || dataStorage == nullptr || count <= 0)
        return inflater != nullptr;
    while (count > 0 && !inflater->Finished()) {
        const int64_t room = static_cast<int64_t>(capacity) - dataLength;
        if (room <= 0)
            break; // bytes beyond the declared length are not kept
        uint32_t produced = 0;
        uint32_t consumed = 0;
        if (!inflater->Step(input, static_cast<uint32_t>(count), dataStorage + dataLength,
                            static_cast<uint32_t>(room), &produced, &consumed)) {
            state = -4;
            return false;
        }
        dataLength += static_cast<int32_t>(produced);
        input += consumed;
        count -= static_cast<int32_t>(consumed);
        if (produced == 0 && consumed == 0)
            break;
    }
    return true;
}

void MovieStream::SyncReaderToData() {
    if (reader.data == dataBuffer) {
        reader.length = dataLength;
        reader.sizeLimit = SwfReader::kNoLimit;
    }
}

uint8_t* MovieStream::WriteData(LoadEntry* entry, uint8_t** chunkPointer, int32_t count, int32_t* space) {
    *space = 0;
    if (state != 0 || count < 0)
        return nullptr;
    SmallObjectHeap* heap = ReceptionHeap(player);
    if (streamFlags & kFirstChunkHeld) {
        if (count > rawSize - rawLength)
            count = rawSize - rawLength;
        rawLength += count;
        count = 0;
        if (SniffFirstChunk(entry) == -1) {
            streamFlags &= ~kMoreExpected;
            writePointer = rawBuffer + rawLength;
            *space = rawLength < rawSize ? 1 : 0;
            PublishBytesLoaded();
            return *space > 0 ? writePointer : nullptr;
        }
    }
    if (totalLength <= 0)
        return WriteUnsized(entry, chunkPointer, count, space);
    if (contentKind == 1 && (streamFlags & kSwfHeaderSeen) && !(streamFlags & kCompressed)) {
        if (streamFlags & kFirstChunkHeld) {
            if (!HeaderLengthKnown() || !AcceptMovie(rawBuffer, rawLength, false, false, player)) {
                state = -1;
                return nullptr;
            }
            ApplyVersion();
            AssignSecurityDomain(false);
            // The held chunk is the start of the data: the total never grows past it.
            if (totalLength > rawSize - 1 && rawSize > 0 && totalLength > rawLength) {
                auto* grown = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(totalLength) + 1));
                if (grown == nullptr) {
                    state = -2;
                    return nullptr;
                }
                std::memcpy(grown, rawBuffer, static_cast<size_t>(rawLength));
                PlayerMemory::Free(rawBuffer);
                rawBuffer = grown;
            }
            if (streamFlags & kOwnsData)
                PlayerMemory::Free(dataStorage);
            dataStorage = rawBuffer;
            dataBuffer = dataStorage;
            streamFlags |= kOwnsData;
            rawBuffer = nullptr;
            rawSize = 0;
            streamFlags &= ~kFirstChunkHeld;
            const int32_t declared = static_cast<int32_t>(capacity);
            capacity = static_cast<uint32_t>(declared < totalLength ? declared : totalLength);
            dataLength = rawLength < static_cast<int32_t>(capacity) ? rawLength : static_cast<int32_t>(capacity);
            rawLength = 0;
            SwfReader::Init(&reader, dataBuffer, dataLength, this, kHeaderBytes, header[3], SwfReader::kNoLimit, 0);
            PublishBytesTotal(declared);
        } else {
            const int32_t room = static_cast<int32_t>(capacity) - dataLength;
            dataLength += count < room ? count : room;
            SyncReaderToData();
        }
        writePointer = dataStorage + dataLength;
        *space = static_cast<int32_t>(capacity) - dataLength;
        streamFlags &= ~kMoreExpected;
        PublishBytesLoaded();
        lastProgress = UpdateLoadProgress();
        return writePointer;
    }
    if (contentKind == 1 && (streamFlags & kCompressed)) {
        if (streamFlags & kFirstChunkHeld) {
            if (!HeaderLengthKnown()) {
                if (state == -1)
                    return nullptr;
                writePointer = rawBuffer + rawLength;
                *space = rawSize - rawLength;
                PublishBytesLoaded();
                return writePointer;
            }
            if (!AcceptMovie(rawBuffer, rawLength, false, false, player)) {
                state = -1;
                return nullptr;
            }
            inflater = new (std::nothrow) Inflater(heap);
            if (inflater == nullptr || !inflater->Begin()) {
                delete inflater;
                inflater = nullptr;
                if (player != nullptr)
                    player->ReportError(kStatusInflaterFailed);
                return nullptr;
            }
            dataStorage = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, capacity + 2));
            if (dataStorage == nullptr) {
                delete inflater;
                inflater = nullptr;
                state = -2;
                return nullptr;
            }
            streamFlags |= kOwnsData;
            std::memcpy(dataStorage, rawBuffer, kHeaderBytes);
            dataBuffer = dataStorage;
            dataLength = kHeaderBytes;
            if (!InflateMore(rawBuffer + kHeaderBytes, rawLength - kHeaderBytes))
                return nullptr;
            dataStorage[0] = 'F';
            PlayerMemory::Free(rawBuffer);
            rawBuffer = nullptr;
            rawSize = 0;
            rawLength = 0;
            streamFlags &= ~kFirstChunkHeld;
            SwfReader::Init(&reader, dataBuffer, dataLength, this, kHeaderBytes, header[3], SwfReader::kNoLimit, 0);
            AssignSecurityDomain(false);
            ApplyVersion();
            PublishBytesTotal(static_cast<int32_t>(capacity));
            if (inputChunk == nullptr)
                inputChunk = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, kInputChunk));
            if (inputChunk == nullptr) {
                state = -2;
                return nullptr;
            }
        } else if (!InflateMore(inputChunk, count)) {
            return nullptr;
        }
        SyncReaderToData();
        writePointer = inputChunk;
        *space = kInputChunk;
        streamFlags |= kMoreExpected;
        PublishBytesLoaded();
        lastProgress = UpdateLoadProgress();
        return writePointer;
    }
    // Other content.
    if (contentKind == 0 && !(loaderFlags & LoadEntry::kExpectsMovie)) {
        contentKind = 2;
        if (entry != nullptr)
            entry->status = 2;
    }
    if (contentKind == 2 && securityContext != nullptr)
        securityContext->flags |= SandboxContext::kReceivedData;
    if (streamFlags & kFirstChunkHeld) {
        const int32_t size = totalLength > rawLength ? totalLength : rawLength;
        if (size > rawSize - 1) {
            auto* grown = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(size) + 1));
            if (grown == nullptr) {
                state = -2;
                return nullptr;
            }
            std::memcpy(grown, rawBuffer, static_cast<size_t>(rawLength));
            PlayerMemory::Free(rawBuffer);
            rawBuffer = grown;
            rawSize = size + 1;
        }
        PlayerMemory::Free(otherData);
        otherData = rawBuffer;
        otherCapacity = rawSize;
        otherLength = rawLength;
        rawBuffer = nullptr;
        rawSize = 0;
        rawLength = 0;
        streamFlags &= ~kFirstChunkHeld;
    } else {
        const int32_t room = otherCapacity - 1 - otherLength;
        otherLength += count < room ? count : room;
    }
    streamFlags &= ~kMoreExpected;
    writePointer = otherData + otherLength;
    *space = totalLength - otherLength;
    if (*space > otherCapacity - 1 - otherLength)
        *space = otherCapacity - 1 - otherLength;
    receivedCount = otherLength;
    PublishBytesLoaded();
    return writePointer;
}

bool MovieStream::AppendReceived(uint8_t** buffer, int32_t* length, int32_t* bufferCapacity, const uint8_t* bytes,
                                 int32_t count, bool movieData) {
    SmallObjectHeap* heap = ReceptionHeap(player);
    const int64_t needed = static_cast<int64_t>(*length) + count;
    // Received bytes are capped like declared lengths: the load stops above it.
    if (needed > static_cast<int64_t>(kMaxMovieBytes)) {
        state = -2;
        return false;
    }
    if (*buffer == nullptr || needed > *bufferCapacity) {
        int64_t size = movieData ? needed + kUnsizedSlack : (*buffer == nullptr ? kFirstOtherBuffer : 2 * needed);
        if (size < needed)
            size = needed;
        if (size > static_cast<int64_t>(kMaxMovieBytes) + kUnsizedSlack)
            size = static_cast<int64_t>(kMaxMovieBytes) + kUnsizedSlack;
        auto* grown = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, static_cast<size_t>(size) + 1));
        if (grown == nullptr) {
            state = -2;
            return false;
        }
        if (*length > 0)
            std::memcpy(grown, *buffer, static_cast<size_t>(*length));
        PlayerMemory::Free(*buffer);
        *buffer = grown;
        *bufferCapacity = static_cast<int32_t>(size);
    }
    if (count > 0)
        std::memmove(*buffer + *length, bytes, static_cast<size_t>(count));
    *length += count;
    return true;
}

uint8_t* MovieStream::WriteUnsized(LoadEntry* entry, uint8_t** chunkPointer, int32_t count, int32_t* space) {
    *space = 0;
    SmallObjectHeap* heap = ReceptionHeap(player);
    if (contentKind == 1 && (streamFlags & kSwfHeaderSeen)) {
        if (!(streamFlags & kFirstChunkHeld))
            return nullptr;
        if (!HeaderLengthKnown()) {
            if (state == -1)
                return nullptr;
            writePointer = rawBuffer + rawLength;
            *space = rawSize - rawLength;
            return *space > 0 ? writePointer : nullptr;
        }
        totalLength = static_cast<int32_t>(capacity);
        if (!(streamFlags & kCompressed)) {
            // The held bytes move into a buffer of the declared size.
            auto* grown = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, capacity + 2));
            if (grown == nullptr) {
                state = -2;
                return nullptr;
            }
            const int32_t keep = rawLength < totalLength ? rawLength : totalLength;
            std::memcpy(grown, rawBuffer, static_cast<size_t>(keep));
            PlayerMemory::Free(rawBuffer);
            rawBuffer = grown;
            rawSize = totalLength + 1;
            rawLength = keep;
        }
        return WriteData(entry, chunkPointer, 0, space);
    }
    const bool movieData = contentKind == 1;
    if (!movieData && contentKind == 0 && !(loaderFlags & LoadEntry::kExpectsMovie)) {
        contentKind = 2;
        if (entry != nullptr)
            entry->status = 2;
    }
    if (contentKind == 2 && securityContext != nullptr)
        securityContext->flags |= SandboxContext::kReceivedData;
    uint8_t** buffer = movieData ? &dataStorage : &otherData;
    int32_t* length = movieData ? &dataLength : &otherLength;
    int32_t* bufferCapacity = movieData ? reinterpret_cast<int32_t*>(&capacity) : &otherCapacity;
    if (streamFlags & kFirstChunkHeld) {
        streamFlags &= ~kFirstChunkHeld;
        const bool ok = AppendReceived(buffer, length, bufferCapacity, rawBuffer, rawLength, movieData);
        PlayerMemory::Free(rawBuffer);
        rawBuffer = nullptr;
        rawSize = 0;
        rawLength = 0;
        if (!ok)
            return nullptr;
    } else if (!AppendReceived(buffer, length, bufferCapacity, inputChunk, count, movieData)) {
        return nullptr;
    }
    if (movieData) {
        dataBuffer = dataStorage;
        streamFlags |= kOwnsData;
        SyncReaderToData();
    } else {
        receivedCount = otherLength;
    }
    if (inputChunk == nullptr)
        inputChunk = static_cast<uint8_t*>(PlayerMemory::Allocate(heap, nullptr, kInputChunk));
    if (inputChunk == nullptr) {
        state = -2;
        return nullptr;
    }
    if (chunkPointer != nullptr)
        *chunkPointer = *buffer + *length;
    streamFlags |= kMoreExpected;
    PublishBytesLoaded();
    writePointer = inputChunk;
    *space = kInputChunk;
    return writePointer;
}

void MovieStream::EndOfData(LoadEntry* entry) {
    (void)entry;
    if (contentKind == 0) {
        if (streamFlags & kFirstChunkHeld) {
            streamFlags &= ~kFirstChunkHeld;
            if (rawLength > 0) {
                PlayerMemory::Free(otherData);
                otherData = rawBuffer;
                otherLength = rawLength;
                otherCapacity = rawSize;
            } else {
                PlayerMemory::Free(rawBuffer);
            }
            rawBuffer = nullptr;
            rawSize = 0;
            rawLength = 0;
        }
        receivedCount = otherLength;
    }
    if (contentKind == 1 && dataLength > 0) {
        if (totalLength <= 0 || (streamFlags & kMoreExpected)) {
            totalLength = dataLength;
            PublishBytesTotal(dataLength);
        }
        // An unsized movie of fewer bytes than it declares ends where it ends.
        if (static_cast<uint32_t>(dataLength) < capacity && !(streamFlags & kCompressed))
            capacity = static_cast<uint32_t>(dataLength);
    }
    streamFlags &= ~kMoreExpected;
    if (contentKind == 1 && (streamFlags & kSwfHeaderSeen) && !(streamFlags & kAccepted) && state == 0) {
        if (!AcceptMovie(dataBuffer, dataLength, true, true, player))
            state = -1;
        else
            streamFlags |= kAccepted;
    }
    if (contentKind == 1 && state == 0 && dataBuffer != nullptr) {
        SyncReaderToData();
        lastProgress = UpdateLoadProgress();
    }
}

} // namespace Vesk
