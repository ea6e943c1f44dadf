#pragma once
// The movie's zlib inflater, with the player's memory. zlib stays inside the .cpp.

#include <cstdint>

namespace Vesk {

class SmallObjectHeap;

class Inflater {
public:
    explicit Inflater(SmallObjectHeap* heap = nullptr) : m_heap(heap) {}
    ~Inflater() { End(); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Begin();
    // One inflate call without flush. Success with nothing done once the stream
    // has ended; false on a zlib error.
    bool Step(const uint8_t* input, uint32_t count, uint8_t* output, uint32_t room, uint32_t* produced,
              uint32_t* consumed = nullptr);
    void End();
    bool Finished() const { return m_finished; }

private:
    SmallObjectHeap* m_heap;
    void* m_stream = nullptr; // z_stream from the player's memory
    bool m_finished = false;
};

} // namespace Vesk
