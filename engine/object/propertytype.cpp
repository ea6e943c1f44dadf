#include "engine/object/propertytype.h"

namespace PropertyTypeTable {

const char kNames[kTypeCount][kNameSlot] = {
    "zefBool",    "zefChar",        "zefS8",       "zefU8",         "zefS16",        "zefU16",
    "zefS32",     "zefU32",         "zefS64",      "zefU64",        "zefFloat",      "zefVector2",
    "zefVector3", "zefVector4",     "zefQuaternion", "zefMatrix33", "zefMatrix44",   "ObjectID",
    "Handle",     "Object",         "ObjectPtr",   "BaseObjectPtr", "BaseObject",    "StaticArray",
    "BigArray",   "Enum",           "String",      "LString",       "Reference",     "SmallArray",
    "SloppyHandle",
};

const int16_t kStoredSizes[kTypeCount] = {1, 1, 1,  1, 2, 2,  4,  4,  8,  8,  4, 8, 12, 16, 16, 36,
                                          64, 4, 4, -1, 4, 4, -1, -1, -1, 4, 4, 4, 4, -1, 4};
const int8_t kStoredAlignments[kTypeCount] = {1, 1, 1,  1, 2, 2,  4,  4,  8,  8, 4, 4, 4, 16, 16, 4,
                                              16, 4, 4, -1, 4, 4, -1, -1, -1, 4, 4, 4, 4, -1, 4};
// Pointer-shaped kinds (handles, pointers, text) are one native pointer.
const int16_t kNativeSizes[kTypeCount] = {1, 1, 1,  1, 2, 2,  4,  4,  8,  8,  4, 8, 12, 16, 16, 36,
                                          64, 4, 8, -1, 8, 8, -1, -1, -1, 4, 8, 8, 8, -1, 8};
const int8_t kNativeAlignments[kTypeCount] = {1, 1, 1,  1, 2, 2,  4,  4,  8,  8, 4, 4, 4, 16, 16, 4,
                                              16, 4, 8, -1, 8, 8, -1, -1, -1, 4, 8, 8, 8, -1, 8};

} // namespace PropertyTypeTable
