#pragma once
// The settings that every stream, endpoint and packet of one stream type reads, and the
// table of 16 of them (one per value of the 4-bit type), one current value per instance.

#include "ostrel/core/result.h"
#include "ostrel/core/streambundling.h"

#include <cstdint>

namespace Ostrel {

class CompressionAlgorithm;
class EncryptionAlgorithm;

class StreamSettings {
public:
    // Answered by each setter.
    static constexpr uint32_t kSuccess = 0x00010001;

    StreamSettings() = default;

    uint8_t GetChecksumSeed() const { return m_checksumSeed; }
    void SetChecksumSeed(uint8_t seed) { m_checksumSeed = seed; }
    // The low 8 bits of the sum of the text's character codes (as unsigned bytes).
    void SetChecksumSeedFromKey(const char* text);
    // The low 8 bits of the sum of the value's four bytes.
    void SetChecksumSeedFromNumber(uint32_t value);

    // Not owned.
    CompressionAlgorithm* GetCompressionAlgorithm() const { return m_compression; }
    void SetCompressionAlgorithm(CompressionAlgorithm* algorithm) { m_compression = algorithm; }
    EncryptionAlgorithm* GetEncryptionAlgorithm() const { return m_encryption; }
    void SetEncryptionAlgorithm(EncryptionAlgorithm* algorithm) { m_encryption = algorithm; }
    StreamBundling& GetBundling() { return m_bundling; }
    bool IsBundlingEnabled() const { return m_bundling.IsEnabled(); }

    int32_t GetMaxTransmissions() const { return m_maxTransmissions; }
    uint32_t SetMaxTransmissions(int32_t value) { m_maxTransmissions = value; return kSuccess; }
    int32_t GetKeepAlivePeriod() const { return m_keepAlivePeriod; }
    uint32_t SetKeepAlivePeriod(int32_t value) { m_keepAlivePeriod = value; return kSuccess; }
    int32_t GetMaxSilence() const { return m_maxSilence; }
    uint32_t SetMaxSilence(int32_t value) { m_maxSilence = value; return kSuccess; }
    int32_t GetWindowSize() const { return m_windowSize; }
    uint32_t SetWindowSize(int32_t value) { m_windowSize = value; return kSuccess; }
    float GetRetransmitMultiplier() const { return m_retransmitMultiplier; }
    uint32_t SetRetransmitMultiplier(float value) { m_retransmitMultiplier = value; return kSuccess; }
    float GetLateRetransmitMultiplier() const { return m_lateRetransmitMultiplier; }
    uint32_t SetLateRetransmitMultiplier(float value) { m_lateRetransmitMultiplier = value; return kSuccess; }
    int32_t GetRetransmitMultiplierSwitch() const { return m_retransmitMultiplierSwitch; }
    uint32_t SetRetransmitMultiplierSwitch(int32_t value) { m_retransmitMultiplierSwitch = value; return kSuccess; }
    int32_t GetInitialRtt() const { return m_initialRtt; }
    uint32_t SetInitialRtt(int32_t value) { m_initialRtt = value; return kSuccess; }
    int32_t GetRttSampleLimit() const { return m_rttSampleLimit; }
    uint32_t SetRttSampleLimit(int32_t value) { m_rttSampleLimit = value; return kSuccess; }
    bool GetKeepAliveEnabled() const { return m_keepAliveEnabled; }
    uint32_t SetKeepAliveEnabled(bool value) { m_keepAliveEnabled = value; return kSuccess; }
    bool GetTracePackets() const { return m_tracePackets; }
    void SetTracePackets(bool value) { m_tracePackets = value; }

private:
    uint8_t m_checksumSeed = 0;
    CompressionAlgorithm* m_compression = nullptr;
    EncryptionAlgorithm* m_encryption = nullptr;
    StreamBundling m_bundling;
    int32_t m_maxTransmissions = 20;
    int32_t m_keepAlivePeriod = 1000;
    int32_t m_maxSilence = 5000;
    int32_t m_windowSize = 8;
    float m_retransmitMultiplier = 1.25f;
    float m_lateRetransmitMultiplier = 1.0f;
    int32_t m_retransmitMultiplierSwitch = 50;
    int32_t m_initialRtt = 250;
    int32_t m_rttSampleLimit = 50;
    bool m_keepAliveEnabled = true;
    bool m_tracePackets = false;
};

// The current settings of a type for the calling instance. A type above 8 is logged at
// level Fatal; one outside 0-15 is answered with a fresh default record (never past the table).
StreamSettings& GetStreamSettings(int32_t streamType);
// The same for a given instance (0 the table's own values, i > 0 the i-th copy).
StreamSettings& GetStreamSettings(int32_t streamType, uint32_t instance);

} // namespace Ostrel
