#pragma once
// Shorthands for the property and class tables of the curve classes.

#include "engine/object/classdescriptor.h"
#include "engine/object/propertydescriptor.h"

#include <cstdint>

namespace CurveTables {

inline constexpr uint32_t kSaved = PropertyDescriptor::kSaved;
inline constexpr uint32_t kSavedSet = PropertyDescriptor::kSaved | PropertyDescriptor::kHasSetter;

// A class descriptor with its fast-load reader set.
constexpr ClassDescriptor WithLoader(ClassDescriptor d, ClassDescriptor::LoadBinaryFunction load) {
    d.loadBinary = load;
    return d;
}

} // namespace CurveTables
