#pragma once
// What a guidance target provider is aimed at: the target entity and the
// provider object that derived providers ask for values. Neither is owned.

class Entity;
class GuidanceTargetProvider;

struct GuidanceTargetSource {
    Entity* entity = nullptr;
    GuidanceTargetProvider* provider = nullptr;
};
