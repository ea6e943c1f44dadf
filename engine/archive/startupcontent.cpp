#include "engine/archive/startupcontent.h"

#include "engine/archive/dataloader.h"
#include "platform/file/diskops.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace StartupContent {

namespace {

uint32_t ReadWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool Refuse(char* error, size_t errorSize, const char* format, uint64_t a = 0, uint64_t b = 0) {
    if (error && errorSize)
        std::snprintf(error, errorSize, format, static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
    return false;
}

struct Record {
    uint32_t id;
    uint32_t classID;
    const uint8_t* body;
    uint32_t size;
};

} // namespace

bool Parse(const uint8_t* data, size_t size, DataLoader* loader, char* error, size_t errorSize) {
    if (!data || size < kHeaderBytes)
        return Refuse(error, errorSize, "start-up content: %llu bytes, shorter than the header", size);
    if (ReadWord(data) != kMagic)
        return Refuse(error, errorSize, "start-up content: not a start-up content file (magic 0x%08llX)",
                      ReadWord(data));
    if (ReadWord(data + 4) != kVersion)
        return Refuse(error, errorSize, "start-up content: version %llu, expected %llu", ReadWord(data + 4),
                      kVersion);
    const uint32_t count = ReadWord(data + 8);
    size_t at = kHeaderBytes;
    if (count > (size - at) / kRecordHeaderBytes)
        return Refuse(error, errorSize, "start-up content: %llu records cannot fit in %llu bytes", count, size);
    std::vector<Record> records;
    records.reserve(count);
    std::set<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < kRecordHeaderBytes)
            return Refuse(error, errorSize, "start-up content: record %llu is cut at byte %llu", i, at);
        Record record{ReadWord(data + at), ReadWord(data + at + 4), nullptr, ReadWord(data + at + 8)};
        at += kRecordHeaderBytes;
        if (record.id == 0 || record.classID == 0)
            return Refuse(error, errorSize, "start-up content: record %llu has a null object or class id", i);
        if (record.size > size - at)
            return Refuse(error, errorSize, "start-up content: record %llu body of %llu bytes runs past the end", i,
                          record.size);
        if (!ids.insert(record.id).second)
            return Refuse(error, errorSize, "start-up content: object %llu appears twice", record.id);
        record.body = data + at;
        at += record.size;
        records.push_back(record);
    }
    if (at != size)
        return Refuse(error, errorSize, "start-up content: %llu bytes after the last record", size - at);
    if (loader)
        for (const Record& record : records)
            if (!loader->SetObjectData(record.id, record.classID, record.body, record.size))
                return Refuse(error, errorSize, "start-up content: object %llu could not be stored", record.id);
    return true;
}

bool LoadFile(const char* path, DataLoader* loader, char* error, size_t errorSize) {
    namespace Disk = Platform::DiskOps;
    const Disk::Handle file = Disk::Open(path, Disk::kAccessRead, Disk::kOpenExisting, 0);
    if (file == Disk::kInvalidHandle)
        return Refuse(error, errorSize, "start-up content: cannot open the file");
    const int64_t length = Disk::GetSize(file);
    // A start-up file is small; anything larger is not one.
    constexpr int64_t kLargest = 64 << 20;
    bool ok = length >= 0 && length <= kLargest;
    std::vector<uint8_t> bytes(ok ? size_t(length) : 0);
    if (ok && length > 0)
        ok = Disk::Read(file, bytes.data(), bytes.size()) == length;
    Disk::Close(file);
    if (!ok)
        return Refuse(error, errorSize, "start-up content: cannot read the file (%llu bytes)", uint64_t(length));
    return Parse(bytes.data(), bytes.size(), loader, error, errorSize);
}

} // namespace StartupContent
