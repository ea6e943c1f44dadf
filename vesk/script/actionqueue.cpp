#include "vesk/script/actionqueue.h"

#include "vesk/movie/moviestream.h"

namespace Vesk {

bool ActionQueue::Queue(int32_t queue, ScriptThread* thread, MovieStream* movie, const uint8_t* code,
                        int32_t length) {
    const bool held = movie != nullptr && movie->importWait != -1;
    return entries.Append(Entry{queue, thread, movie, code, length, held});
}

void ActionQueue::ReleaseHeld(const MovieStream* movie) {
    for (uint32_t i = 0; i < entries.Count(); ++i)
        if (entries[i].movie == movie)
            entries[i].held = false;
}

uint32_t ActionQueue::HeldCount() const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < entries.Count(); ++i)
        n += entries[i].held ? 1 : 0;
    return n;
}

} // namespace Vesk
