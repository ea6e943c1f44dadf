// A received datagram from outside, read packet after packet as the transport reads it.
// The first byte chooses the settings: bit 0 bundling, bit 1 zlib and RC4 on types 2 and 3,
// bits 2-7 the checksum seed of every type.
#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/transport/packetin.h"
#include "ostrel/transport/rc4encryption.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/zlibcompression.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Ostrel::ZLibCompression* zlib = new Ostrel::ZLibCompression();
    static Ostrel::RC4Encryption* rc4 = new Ostrel::RC4Encryption();
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    for (int32_t type = 0; type <= 8; ++type) {
        Ostrel::StreamSettings& settings = Ostrel::GetStreamSettings(type);
        settings = Ostrel::StreamSettings();
        settings.SetChecksumSeed(static_cast<uint8_t>(choice >> 2));
        if (choice & 1)
            settings.GetBundling().Enable(0);
        if ((choice & 2) && (type == 2 || type == 3)) {
            settings.SetCompressionAlgorithm(zlib);
            settings.SetEncryptionAlgorithm(rc4);
        }
    }
    auto* buffer = new Ostrel::Buffer(static_cast<uint32_t>(size));
    buffer->Write(data + 1, static_cast<uint32_t>(size - 1));
    Ostrel::ByteStream stream(buffer);
    buffer->ReleaseRef();
    for (int i = 0; i < 256; ++i) {
        auto* packet = new Ostrel::PacketIn();
        uint32_t end = 0;
        const uint32_t before = stream.GetPosition();
        const bool parsed = packet->Parse(stream, &end);
        if (parsed) {
            if (end <= before || end > size - 1 || packet->GetPayload()->GetContentSize() > 65535)
                __builtin_trap();
            packet->Dump(0xFFFFFFFF);
        }
        packet->ReleaseRef();
        if (!parsed || end >= size - 1)
            break;
    }
    return 0;
}
