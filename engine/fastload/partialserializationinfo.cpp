#include "engine/fastload/partialserializationinfo.h"

#include "engine/fastload/loadblockallocator.h"

void PartialSerializationInfo::AddRecord(PropertyTypeInfo type, uint32_t count) {
    SmallArray<Record>& list = accumulateIntoPartial ? partialRecords : records;
    for (Record& record : list) {
        if (record.type == type) {
            record.count += count;
            return;
        }
    }
    list.PushBack(Record{type, count, 0});
}

void PartialSerializationInfo::AddRawBlock(uint32_t alignment, uint32_t bytes) {
    uint32_t code = 0;
    uint32_t unit = 0;
    switch (alignment) {
    case 1:
        code = kTypeU8, unit = 1;
        break;
    case 2:
        code = kTypeU16, unit = 2;
        break;
    case 4:
        code = kTypeU32, unit = 4;
        break;
    case 16:
        code = kTypeVector4, unit = 16;
        break;
    default:
        return;
    }
    AddRecord(PropertyTypeInfo{0, code << PropertyTypeInfo::kTypeShift}, bytes / unit);
}

void PartialSerializationInfo::Sum(const PartialSerializationInfo& info, bool includePartial, uint64_t sizes[5]) {
    for (uint32_t i = 0; i < 5; ++i)
        sizes[i] = 0;
    auto add = [&](const SmallArray<Record>& list) {
        for (const Record& record : list) {
            const bool array = PropertyTypeTable::IsArrayKind(record.type.GetType());
            const int32_t size = record.type.GetSize(array);
            if (size < 0)
                continue;
            const int32_t alignment = record.type.GetAlignment();
            int32_t index = -1;
            switch (alignment) {
            case 1:
                index = 0;
                break;
            case 2:
                index = 1;
                break;
            case 4:
                index = 2;
                break;
            case 8:
                index = 3;
                break;
            case 16:
                index = 4;
                break;
            default:
                break;
            }
            if (index >= 0)
                sizes[index] += uint64_t(size) * record.count;
        }
    };
    add(info.records);
    if (includePartial)
        add(info.partialRecords);
}

bool PartialSerializationInfo::SetupLoadBlock(const PartialSerializationInfo& info,
                                              Engine::LoadBlockAllocator* allocator, bool includePartial) {
    uint64_t sizes[5];
    Sum(info, includePartial, sizes);
    uint64_t total = 0;
    for (uint64_t s : sizes)
        total += s;
    // A description that asks for more than a block can hold is refused, not wrapped.
    if (total == 0 || total > 0xFFFFFFFFu || !allocator)
        return false;
    return allocator->Init(uint32_t(sizes[0]), uint32_t(sizes[1]), uint32_t(sizes[2]), uint32_t(sizes[3]),
                           uint32_t(sizes[4]));
}
