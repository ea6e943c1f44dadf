// Fuzz entries of the movie reader: tag headers and records over any bytes, and a
// movie that arrives in pieces.
#include "vesk/fuzz/veskfuzz.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviechecks.h"
#include "vesk/movie/moviestream.h"
#include "vesk/movie/swfreader.h"
#include "vesk/system/playermemory.h"
#include "vesk/vesklibrary.h"

#include <cstring>
#include <vector>

int VeskFuzzTagHeader(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    Vesk::SwfReader reader;
    Vesk::SwfReader::Init(&reader, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    const int32_t limit = size > 0 ? static_cast<int32_t>(bytes[0]) * 3 : 0;
    for (int guard = 0; guard < 4096; ++guard) {
        const int32_t code = reader.ReadTagHeader(guard % 2 ? limit : static_cast<int32_t>(size));
        if (code < 0)
            break;
        Vesk::SRect rect;
        Vesk::SMatrix matrix;
        Vesk::ColorTransform cx;
        switch (code % 5) {
        case 0: reader.GetRect(&rect); break;
        case 1: reader.GetMatrix(&matrix); break;
        case 2: reader.GetColorTransform(&cx, code & 1); break;
        case 3: reader.GetString(); reader.SkipStringChecked(); break;
        default: {
            uint8_t buffer[64];
            reader.GetData(buffer, static_cast<int32_t>(sizeof buffer));
            reader.GetBits(code % 33);
            reader.GetSBits(code % 31);
        }
        }
        reader.GetDWord();
        reader.position = reader.tagEnd;
        reader.bitCount = 0;
    }
    reader.MeasureTags(0);
    return 0;
}

int VeskFuzzSwfLoad(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    Vesk::CorePlayer player;
    Vesk::MovieStream movie(&player);
    player.levelZero = &movie;
    const int32_t chunk = size > 0 ? 1 + bytes[size - 1] % 64 : 1;
    int32_t given = chunk < static_cast<int32_t>(size) ? chunk : static_cast<int32_t>(size);
    int32_t result = movie.BeginStream(bytes.data(), given);
    while (result == Vesk::SwfReader::kTagIncomplete && given < static_cast<int32_t>(size) && movie.dataBuffer) {
        given = given + chunk < static_cast<int32_t>(size) ? given + chunk : static_cast<int32_t>(size);
        result = movie.DataArrived(given);
    }
    // Every definition the bytes hold, then lookups over what they built.
    if (movie.dataBuffer != nullptr && (movie.streamFlags & Vesk::MovieStream::kHeaderParsed)) {
        Vesk::SwfReader& r = movie.reader;
        r.position = movie.firstFrame;
        for (int guard = 0; guard < 4096; ++guard) {
            const int32_t code = r.ReadTagHeader(movie.dataLength);
            if (code < 0 || movie.HandleDefinitionTag(code) == Vesk::ScriptThread::kUnsupportedMovie)
                break;
            if (code == 59)
                movie.QueueInitActions();
            r.position = r.tagEnd;
            r.bitCount = 0;
        }
        for (int id = 0; id < 8; ++id)
            movie.FindCharacter(id);
        movie.FindExport("a");
        movie.FindFont("a", 1);
    }
    movie.FindFrameLabel("a", 0);
    // The timeline over a fresh movie: forwards, backwards and looping.
    {
        Vesk::MovieStream timeline(&player);
        if (timeline.BeginStream(bytes.data(), static_cast<int32_t>(bytes.size())) >= -1) {
            timeline.threadFlags |= Vesk::ScriptThread::kLoops;
            timeline.Play(false);
            for (int i = 0; i < 6; ++i)
                timeline.Advance(1 + i % 3, i == 4);
            timeline.GotoAndStop(1);
        }
    }
    int32_t w = 0;
    int32_t h = 0;
    movie.GetMovieSize(&w, &h);
    if (Vesk::VeskLibrary::IsInitialized()) {
        // A copy started at once, and the same bytes arriving in host chunks, sized or not.
        player.acceptPlainMovies = true;
        Vesk::MovieStream whole(&player);
        whole.StartMovie(bytes.data(), static_cast<int32_t>(bytes.size()), Vesk::MovieStream::kCopy);
        for (int pass = 0; pass < 2; ++pass) {
            Vesk::MovieStream chunked(&player);
            Vesk::LoadEntry entry;
            int32_t space = 0;
            const int32_t total = static_cast<int32_t>(bytes.size());
            uint8_t* p = chunked.AllocReceiveBuffer(pass == 0 ? total : -1, &space);
            if (pass == 0)
                chunked.SetExpectedSize(total);
            int32_t offset = 0;
            while (p != nullptr && offset < total && space > 0) {
                int32_t n = chunk < space ? chunk : space;
                n = n < total - offset ? n : total - offset;
                std::memcpy(p, bytes.data() + offset, static_cast<size_t>(n));
                offset += n;
                p = chunked.WriteData(&entry, &p, n, &space);
            }
            chunked.EndOfData(&entry);
            chunked.Play(false);
            chunked.Advance(1, false);
            Vesk::PlayerMemory::Free(chunked.DecodeLoadedText(true));
        }
    }
    return 0;
}

int VeskFuzzMovieChecks(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const int64_t n = static_cast<int64_t>(bytes.size());
    Vesk::CorePlayer player;
    player.acceptPlainMovies = size > 0 && (bytes[0] & 1);
    Vesk::AcceptMovie(bytes.data(), n, true, true, &player);
    Vesk::CheckHeaderFields(bytes.data(), n);
    Vesk::LocalSandboxFlag(bytes.data(), n, true);
    Vesk::IsAs3Movie(bytes.data(), n);
    Vesk::HasMovieSignature(bytes.data(), n);
    Vesk::IsOtherData(bytes.data(), n);
    Vesk::MetadataRequest request{
        nullptr, 0, [](void*, uint32_t size) { return Vesk::PlayerMemory::Allocate(nullptr, nullptr, size); },
        [](void*, void* block) { Vesk::PlayerMemory::Free(block); }, nullptr};
    if (Vesk::ReadMovieMetadata(bytes.data(), n, &request, nullptr) == 1)
        Vesk::PlayerMemory::Free(request.text);
    if (Vesk::VeskLibrary::IsInitialized()) {
        for (Vesk::LoadTarget target : {Vesk::LoadTarget::kUndefined, Vesk::LoadTarget::kObject, Vesk::LoadTarget::kPath}) {
            Vesk::MovieStream movie(&player);
            movie.target = target;
            movie.loaderFlags = size > 1 ? bytes[1] : 0;
            int32_t space = 0;
            uint8_t* buffer = movie.AllocReceiveBuffer(-1, &space);
            if (buffer == nullptr)
                break;
            const int32_t held = n < space ? static_cast<int32_t>(n) : space;
            if (held > 0)
                std::memcpy(buffer, bytes.data(), static_cast<size_t>(held));
            movie.rawLength = held;
            Vesk::LoadEntry entry;
            movie.SniffFirstChunk(&entry);
            movie.HeaderLengthKnown();
            movie.EndOfData(&entry);
            Vesk::PlayerMemory::Free(movie.DecodeLoadedText(target == Vesk::LoadTarget::kPath));
        }
    }
    return 0;
}
