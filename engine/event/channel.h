#pragma once
// A broadcast event channel. Owners embed one and construct and destroy it with
// themselves; listeners join it when the event layer grows them.

class Channel {
public:
    Channel() = default;
    ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
};
