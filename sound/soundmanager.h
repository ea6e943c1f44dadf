#pragma once
// The sound manager as the frame and the world restart drive it: its update
// ("::Sound::Engine::SoundManager::Update") and its restart.

#include <atomic>

namespace Sound::Engine {

class SoundManager {
public:
    SoundManager() = default;
    virtual ~SoundManager() = default;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    static SoundManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static SoundManager* SetInstance(SoundManager* m) { return s_instance.exchange(m); }
    // Creates the process-wide one when there is none (never destroyed by the game).
    static SoundManager* Create() {
        if (GetInstance() == nullptr)
            SetInstance(new SoundManager);
        return GetInstance();
    }

    virtual void Update() {}
    // The bootstrap's step, once the configuration objects are loaded.
    virtual void Bootstrap() {}
    virtual void Restart() {}

private:
    static inline std::atomic<SoundManager*> s_instance{nullptr};
};

} // namespace Sound::Engine

using SoundManager = Sound::Engine::SoundManager;
