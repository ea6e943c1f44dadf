#include "engine/serialization/propertyconversion.h"

#include "engine/object/classdescriptor.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"

#include <cmath>
#include <cstring>

namespace PropertyConversion {

namespace {

bool IsNumeric(uint32_t type) { return type <= kTypeFloat || type == kTypeObjectID || type == kTypeEnum; }
bool IsLink(uint32_t type) {
    return type == kTypeHandle || type == kTypeObjectPtr || type == kTypeBaseObjectPtr || type == kTypeReference ||
           type == kTypeSloppyHandle;
}
bool IsSigned(uint32_t type) {
    return type == kTypeChar || type == kTypeS8 || type == kTypeS16 || type == kTypeS32 || type == kTypeS64 ||
           type == kTypeEnum;
}

// The stored number widened: integers exactly, floats as double.
struct Number {
    bool isFloat;
    int64_t i;
    uint64_t u;
    double d;
};

Number ReadNumber(uint32_t type, const void* value) {
    Number n{false, 0, 0, 0};
    switch (type) {
    case kTypeBool:
        n.u = *static_cast<const uint8_t*>(value) != 0;
        n.i = int64_t(n.u);
        return n;
    case kTypeChar:
    case kTypeS8:
        n.i = *static_cast<const int8_t*>(value);
        break;
    case kTypeU8:
        n.u = *static_cast<const uint8_t*>(value);
        n.i = int64_t(n.u);
        return n;
    case kTypeS16: {
        int16_t v;
        std::memcpy(&v, value, 2);
        n.i = v;
        break;
    }
    case kTypeU16: {
        uint16_t v;
        std::memcpy(&v, value, 2);
        n.u = v;
        n.i = v;
        return n;
    }
    case kTypeS32:
    case kTypeEnum: {
        int32_t v;
        std::memcpy(&v, value, 4);
        n.i = v;
        break;
    }
    case kTypeU32:
    case kTypeObjectID: {
        uint32_t v;
        std::memcpy(&v, value, 4);
        n.u = v;
        n.i = v;
        return n;
    }
    case kTypeS64:
        std::memcpy(&n.i, value, 8);
        break;
    case kTypeU64:
        std::memcpy(&n.u, value, 8);
        n.i = int64_t(n.u);
        return n;
    default: { // float
        float f;
        std::memcpy(&f, value, 4);
        n.isFloat = true;
        n.d = f;
        return n;
    }
    }
    n.u = uint64_t(n.i);
    return n;
}

// Floats outside the target's range, and NaN, become 0 rather than undefined.
int64_t ToInteger(const Number& n, bool isSigned) {
    if (!n.isFloat)
        return n.i;
    if (std::isnan(n.d))
        return 0;
    if (isSigned)
        return (n.d >= -9.2e18 && n.d <= 9.2e18) ? int64_t(n.d) : 0;
    return (n.d >= 0 && n.d <= 1.8e19) ? int64_t(uint64_t(n.d)) : 0;
}

void WriteNumber(uint32_t type, const Number& n, void* value) {
    if (type == kTypeFloat) {
        const float f = n.isFloat ? float(n.d) : (IsSigned(type) || n.i < 0 ? float(n.i) : float(n.u));
        std::memcpy(value, &f, 4);
        return;
    }
    if (type == kTypeBool) {
        *static_cast<uint8_t*>(value) = n.isFloat ? (n.d != 0) : (n.u != 0);
        return;
    }
    const uint64_t bits = uint64_t(ToInteger(n, IsSigned(type)));
    const int16_t size = PropertyTypeTable::kNativeSizes[type];
    std::memcpy(value, &bits, size_t(size)); // little-endian: the low bytes
}

// The object a link value names (pointer kinds hold it, handle kinds resolve it).
ManagedObject* LinkedObject(uint32_t type, void* value) {
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        return static_cast<Handle*>(value)->GetRaw();
    case kTypeReference:
        return static_cast<Reference*>(value)->GetRaw();
    default:
        return *static_cast<ManagedObject**>(value);
    }
}

} // namespace

int32_t EnumIndexOfValue(const EnumDescriptor* descriptor, int32_t value) {
    if (!descriptor)
        return -1;
    for (uint32_t i = 0; i < descriptor->valueCount; ++i)
        if (descriptor->values[i].value == value)
            return int32_t(i);
    return -1;
}

int32_t EnumIndexOfNameID(const EnumDescriptor* descriptor, uint32_t nameID) {
    if (!descriptor)
        return -1;
    for (uint32_t i = 0; i < descriptor->valueCount; ++i)
        if (descriptor->values[i].nameID == nameID)
            return int32_t(i);
    return -1;
}

bool IsConvertible(uint32_t storedType, uint32_t declaredType) {
    return (IsNumeric(storedType) && IsNumeric(declaredType)) || (IsLink(storedType) && IsLink(declaredType));
}

bool ConvertValue(uint32_t storedType, uint32_t declaredType, void* value, PropertyTypeInfo declared) {
    if (!IsConvertible(storedType, declaredType))
        return false;
    if (storedType == declaredType)
        return true;
    if (IsNumeric(storedType)) {
        const Number n = ReadNumber(storedType, value);
        std::memset(value, 0, 8);
        WriteNumber(declaredType, n, value);
        return true;
    }
    ManagedObject* object = LinkedObject(storedType, value);
    const PropertyTypeInfo stored{declared.valueClassID, uint32_t(storedType) << PropertyTypeInfo::kTypeShift};
    // A binding keeps the object alive while the old value goes and the new one
    // is built; a reference turned into a pointer or handle lets it go as the
    // reference's own release would.
    Reference keep;
    if (object && storedType == kTypeReference)
        keep = *static_cast<Reference*>(value);
    stored.DestroyValue(value);
    const PropertyTypeInfo target{declared.valueClassID, uint32_t(declaredType) << PropertyTypeInfo::kTypeShift};
    target.ConstructValue(value);
    switch (declaredType) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        if (object)
            static_cast<Handle*>(value)->Acquire(0, object);
        break;
    case kTypeReference:
        if (object)
            static_cast<Reference*>(value)->Acquire(0, object);
        break;
    default:
        *static_cast<ManagedObject**>(value) = object;
        break;
    }
    return true;
}

} // namespace PropertyConversion
