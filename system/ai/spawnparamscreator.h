#pragma once
// Creates the spawn parameter objects of one game family by kind (1-4).

#include <cstdint>

class Object;
class SpawnParamsFactory;

class SpawnParamsCreator {
public:
    SpawnParamsCreator() = default;
    virtual ~SpawnParamsCreator() = default;
    SpawnParamsCreator(const SpawnParamsCreator&) = delete;
    SpawnParamsCreator& operator=(const SpawnParamsCreator&) = delete;

    // The new object, owned by the caller; null for other kinds or when memory is short.
    virtual Object* Create(int32_t kind, SpawnParamsFactory* factory) = 0;
};
