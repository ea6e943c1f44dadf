#pragma once
// The type word of a property, for the descriptor tables of the object model tests.

#include "engine/object/propertydescriptor.h"

#include <cstdint>

namespace ObjectTesting {

constexpr uint32_t Word(uint32_t type, uint32_t element = 0, uint32_t count = 0) {
    return PropertyDescriptor::MakeTypeWord(type, element, count);
}

} // namespace ObjectTesting
