#pragma once
// The sound manager as the frame and the world restart drive it: its update
// ("::Sound::Engine::SoundManager::Update"), its restart, and its pause and resume when
// the program loses and regains activation.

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
    // While the program has lost activation.
    virtual void Pause() {}
    virtual void Resume() {}

private:
    static inline std::atomic<SoundManager*> s_instance{nullptr};
};

} // namespace Sound::Engine

using SoundManager = Sound::Engine::SoundManager;
