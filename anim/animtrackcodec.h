#pragma once
// The animation track codec table: 60 slots indexed by a track's first byte
// (its codec id). Each codec loads a track from a binary read stream and
// releases the tracks it allocated. Tracks may also name a track of the
// built-in pool, which is never released.

#include <cstdint>

class BinaryReadStream;

class AnimTrackCodecTable {
public:
    static constexpr uint32_t kSlotCount = 60;
    // Tag of a track reference that names a pool track by its 32-bit offset.
    static constexpr uint8_t kPoolTrackTag = 254;

    using LoadFunction = const uint8_t* (*)(BinaryReadStream* stream);
    using ReleaseFunction = void (*)(const uint8_t* track);
    struct Codec {
        LoadFunction load = nullptr;
        ReleaseFunction release = nullptr;
    };

    // False for an id outside the table.
    bool Register(uint8_t id, const Codec& codec);
    // Null for an id outside the table or an empty slot.
    const Codec* Find(uint8_t id) const;

    // Reads one track reference: a pool track for tag 254, else the track that
    // the codec under the tag loads. Null when the stream ends, the offset lies
    // outside the pool, or no codec is registered under the tag.
    const uint8_t* ReadTrack(BinaryReadStream* stream) const;
    // Releases a track through the codec its first byte names; null tracks and
    // pool tracks are left alone.
    void ReleaseTrack(const uint8_t* track) const;

private:
    Codec m_codecs[kSlotCount];
};

namespace AnimTrackCodec {
// Registers the engine's codecs into the table.
void RegisterAll(AnimTrackCodecTable* table);
// Into the process's table (created at the first call, never destroyed).
void RegisterAll();
AnimTrackCodecTable* GetTable();
} // namespace AnimTrackCodec
