#pragma once
// The game's object that a pendulum bone modifier creates through the game
// module and keeps for its lifetime; 16-byte aligned like the modifier.

class alignas(16) PendulumBoneGameData {
public:
    PendulumBoneGameData() = default;
    virtual ~PendulumBoneGameData() = default;
    PendulumBoneGameData(const PendulumBoneGameData&) = delete;
    PendulumBoneGameData& operator=(const PendulumBoneGameData&) = delete;

    // Null when memory is short.
    static PendulumBoneGameData* Create();
    static void Destroy(PendulumBoneGameData* data);
};
