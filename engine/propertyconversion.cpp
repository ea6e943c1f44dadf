#include "engine/propertyconversion.h"

#include "engine/propertytype.h"

#include <cmath>
#include <cstring>

namespace PropertyConversion {

namespace {

bool IsNumber(uint32_t type) { return type == kTypeBool || (type >= kTypeS8 && type <= kTypeFloat); }
bool IsIntegerDestination(uint32_t type) { return IsNumber(type) || type == kTypeEnum; }
bool IsVector(uint32_t type) { return type >= kTypeVector2 && type <= kTypeVector4; }
uint32_t VectorComponents(uint32_t type) { return type - kTypeVector2 + 2; }

int64_t ReadInteger(uint32_t type, const void* p) {
    switch (type) {
    case kTypeBool:
    case kTypeU8: return *static_cast<const uint8_t*>(p);
    case kTypeS8: return *static_cast<const int8_t*>(p);
    case kTypeS16: return *static_cast<const int16_t*>(p);
    case kTypeU16: return *static_cast<const uint16_t*>(p);
    case kTypeS32: return *static_cast<const int32_t*>(p);
    case kTypeU32: return *static_cast<const uint32_t*>(p);
    default: {
        int64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

float IntegerToFloat(uint32_t type, int64_t v) {
    if (type == kTypeU64)
        return float(uint64_t(v));
    return float(v);
}

void WriteInteger(uint32_t type, uint64_t v, void* p) {
    switch (type) {
    case kTypeS8:
    case kTypeU8: *static_cast<uint8_t*>(p) = uint8_t(v); break;
    case kTypeS16:
    case kTypeU16: *static_cast<uint16_t*>(p) = uint16_t(v); break;
    case kTypeS32:
    case kTypeU32:
    case kTypeEnum: *static_cast<uint32_t*>(p) = uint32_t(v); break;
    default: std::memcpy(p, &v, 8); break;
    }
}

// Float truncated toward zero; out of range or NaN gives the integer indefinite.
int32_t TruncateTo32(float f) {
    if (std::isnan(f) || f >= 2147483648.0f || f < -2147483648.0f)
        return int32_t(0x80000000u);
    return int32_t(f);
}
int64_t TruncateTo64(float f) {
    if (std::isnan(f) || f >= 9223372036854775808.0f || f < -9223372036854775808.0f)
        return int64_t(0x8000000000000000ull);
    return int64_t(f);
}

bool Convert(uint32_t from, uint32_t to, const void* source, void* destination, bool test) {
    if (IsVector(from)) {
        if (!IsVector(to))
            return false;
        if (!test) {
            float components[4] = {0, 0, 0, 0};
            std::memcpy(components, source, VectorComponents(from) * sizeof(float));
            std::memcpy(destination, components, VectorComponents(to) * sizeof(float));
        }
        return true;
    }
    if (!IsNumber(from) || !IsIntegerDestination(to))
        return false;
    if (test)
        return true;
    if (from == kTypeFloat) {
        float f;
        std::memcpy(&f, source, 4);
        if (to == kTypeBool)
            *static_cast<uint8_t*>(destination) = (f != 0.0f || std::isnan(f)) ? 1 : 0;
        else if (to == kTypeFloat)
            std::memcpy(destination, &f, 4);
        else if (to == kTypeU32)
            WriteInteger(to, uint64_t(TruncateTo64(f)), destination);
        else if (to == kTypeS64 || to == kTypeU64)
            WriteInteger(to, uint64_t(TruncateTo64(f)), destination);
        else
            WriteInteger(to, uint64_t(int64_t(TruncateTo32(f))), destination);
        return true;
    }
    const int64_t v = ReadInteger(from, source);
    if (to == kTypeBool)
        *static_cast<uint8_t*>(destination) = v != 0 ? 1 : 0;
    else if (to == kTypeFloat) {
        const float f = IntegerToFloat(from, v);
        std::memcpy(destination, &f, 4);
    } else
        WriteInteger(to, uint64_t(v), destination);
    return true;
}

} // namespace

bool CanConvert(uint32_t sourceType, uint32_t destinationType) {
    return Convert(sourceType, destinationType, nullptr, nullptr, true);
}

bool ConvertValue(uint32_t sourceType, uint32_t destinationType, const void* source, void* destination) {
    return Convert(sourceType, destinationType, source, destination, false);
}

} // namespace PropertyConversion
