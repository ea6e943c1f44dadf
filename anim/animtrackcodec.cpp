#include "anim/animtrackcodec.h"

#include "anim/animtrackpool.h"
#include "kestle/file/binaryreadstream.h"

bool AnimTrackCodecTable::Register(uint8_t id, const Codec& codec) {
    if (id >= kSlotCount)
        return false;
    m_codecs[id] = codec;
    return true;
}

const AnimTrackCodecTable::Codec* AnimTrackCodecTable::Find(uint8_t id) const {
    if (id >= kSlotCount || (!m_codecs[id].load && !m_codecs[id].release))
        return nullptr;
    return &m_codecs[id];
}

const uint8_t* AnimTrackCodecTable::ReadTrack(BinaryReadStream* stream) const {
    uint8_t tag = 0;
    if (!stream->ReadValue(tag))
        return nullptr;
    if (tag == kPoolTrackTag) {
        uint8_t bytes[4];
        if (!stream->ReadValue(bytes))
            return nullptr;
        const uint32_t offset = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24;
        // Data from disk: an offset outside the pool names no track.
        if (offset == 0 || offset > AnimTrackPool::GetSize())
            return nullptr;
        return AnimTrackPool::FromOffset(offset);
    }
    const Codec* codec = Find(tag);
    return codec && codec->load ? codec->load(stream) : nullptr;
}

void AnimTrackCodecTable::ReleaseTrack(const uint8_t* track) const {
    if (!track || AnimTrackPool::Contains(track))
        return;
    const Codec* codec = Find(track[0]);
    if (codec && codec->release)
        codec->release(track);
}

namespace AnimTrackCodec {

void RegisterAll(AnimTrackCodecTable*) {
    // The track codecs join this list as the animation subsystem builds them.
}

AnimTrackCodecTable* GetTable() {
    static AnimTrackCodecTable* table = new AnimTrackCodecTable;
    return table;
}

void RegisterAll() { RegisterAll(GetTable()); }

} // namespace AnimTrackCodec
