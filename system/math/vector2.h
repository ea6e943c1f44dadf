#pragma once
// A plain pair of floats; read, written and copied, with no arithmetic of its own.

struct zefVector2 {
    float x, y;
};
