#pragma once
// The player's four action queues, as far as the movie reader fills them: every
// queued block is recorded with its queue, thread and bytes. Blocks of a movie
// that waits for its imports are held until the movie releases them.

#include "vesk/system/dynamicarray.h"

#include <cstdint>

namespace Vesk {

class MovieStream;
class ScriptThread;

class ActionQueue {
public:
    static constexpr int32_t kInit = 0;
    static constexpr int32_t kConstruct = 1;
    static constexpr int32_t kNormal = 2;
    static constexpr int32_t kLate = 3;

    struct Entry {
        int32_t queue;
        ScriptThread* thread;
        MovieStream* movie;
        const uint8_t* code;
        int32_t length;
        bool held;
    };

    ActionQueue() : entries(nullptr) {}
    ~ActionQueue() { entries.Destroy(); }
    ActionQueue(const ActionQueue&) = delete;
    ActionQueue& operator=(const ActionQueue&) = delete;

    // False without memory. Held when movie waits for its imports.
    bool Queue(int32_t queue, ScriptThread* thread, MovieStream* movie, const uint8_t* code, int32_t length);
    // Puts the blocks held for movie back into their queues.
    void ReleaseHeld(const MovieStream* movie);
    uint32_t HeldCount() const;

    DynamicArray<Entry> entries;
};

} // namespace Vesk
