#pragma once
// The logic graph's class registration list: pins, the operator base, value,
// conversion, buffer, debug and arithmetic nodes, operator sets and diagrams,
// parents before children. Needs the animation curves registered first.

void RegisterLogicClasses();
