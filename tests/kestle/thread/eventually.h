#pragma once
// Polls until the condition holds; false after five seconds.

#include <chrono>
#include <thread>

namespace KestleTest {

template <typename F>
bool Eventually(F condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace KestleTest
