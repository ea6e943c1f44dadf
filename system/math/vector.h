#pragma once
// The three vector types together, for code that uses more than one.

#include "system/math/vector2.h"
#include "system/math/vector3.h"
#include "system/math/vector4.h"
