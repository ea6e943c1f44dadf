#pragma once
// The kit's debug line sink. Nothing is drawn unless start-up code installs a display;
// tests install a RecordingDebugDisplay and read back what was drawn.

#include "platform/physkit/kitmath.h"

#include <cstdint>
#include <vector>

namespace PhysKit {

class DebugDisplay {
public:
    virtual ~DebugDisplay() = default;
    virtual void DisplayLine(const Vector4& from, const Vector4& to, uint32_t colour, int32_t tag) = 0;

    // Installed and removed (null) by the owner's start-up and shutdown code.
    static void SetInstance(DebugDisplay* display);
    static DebugDisplay* GetInstance();
};

// Forwards to the installed display; nothing without one.
void DisplayLine(const Vector4& from, const Vector4& to, uint32_t colour, int32_t tag);

class RecordingDebugDisplay : public DebugDisplay {
public:
    struct Line {
        Vector4 from, to;
        uint32_t colour;
        int32_t tag;
    };
    void DisplayLine(const Vector4& from, const Vector4& to, uint32_t colour, int32_t tag) override {
        m_lines.push_back(Line{from, to, colour, tag});
    }
    std::vector<Line> m_lines;
};

} // namespace PhysKit
