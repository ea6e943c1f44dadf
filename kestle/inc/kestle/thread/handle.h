#pragma once
// Owner of one platform synchronisation object (an event or a semaphore). The
// wrapper neither copies nor shares it; Close frees it. Operations on a closed or
// never-created handle fail silently.

namespace Platform::Sync {
class Waitable;
}

namespace Kestle {

class Handle {
public:
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }

    void Close();
    bool IsValid() const { return m_object != nullptr; }
    Platform::Sync::Waitable* Object() const { return m_object; }

protected:
    void Attach(Platform::Sync::Waitable* object) {
        Close();
        m_object = object;
    }

    Platform::Sync::Waitable* m_object = nullptr;
};

// Waits without time-out until either handle is signalled and takes it; true when
// it was the first. False at once when either handle is not valid.
bool WaitForEither(const Handle& first, const Handle& second);

} // namespace Kestle
