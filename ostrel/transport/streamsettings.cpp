#include "ostrel/transport/streamsettings.h"

#include "ostrel/core/instancetable.h"
#include "ostrel/core/log.h"
#include "ostrel/core/pseudoglobalvariable.h"

namespace Ostrel {

namespace {

constexpr int32_t kStreamTypeCount = 16;

struct StreamSettingsTable {
    PseudoGlobalVariable<StreamSettings>* entries[kStreamTypeCount];
    StreamSettings outOfRange;

    StreamSettingsTable() {
        for (auto& entry : entries)
            entry = new PseudoGlobalVariable<StreamSettings>(StreamSettings());
    }

    // Made on first use and kept for the process: streams of every instance read it.
    static StreamSettingsTable& Get() {
        static StreamSettingsTable* table = new StreamSettingsTable();
        return *table;
    }
};

} // namespace

void StreamSettings::SetChecksumSeedFromKey(const char* text) {
    uint32_t sum = 0;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
        sum += static_cast<uint8_t>(*p);
    m_checksumSeed = static_cast<uint8_t>(sum);
}

void StreamSettings::SetChecksumSeedFromNumber(uint32_t value) {
    m_checksumSeed = static_cast<uint8_t>((value & 0xFF) + ((value >> 8) & 0xFF) + ((value >> 16) & 0xFF) + (value >> 24));
}

StreamSettings& GetStreamSettings(int32_t streamType) {
    return GetStreamSettings(streamType, InstanceTable::CurrentInstanceIndex());
}

StreamSettings& GetStreamSettings(int32_t streamType, uint32_t instance) {
    StreamSettingsTable& table = StreamSettingsTable::Get();
    if (static_cast<uint32_t>(streamType) > 8)
        Log::Print(Log::kFatal, "Invalid stream type provided to Stream::Stream.");
    if (streamType < 0 || streamType >= kStreamTypeCount) {
        table.outOfRange = StreamSettings();
        return table.outOfRange;
    }
    return table.entries[streamType]->Get(instance);
}

} // namespace Ostrel
