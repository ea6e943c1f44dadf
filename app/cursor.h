#pragma once
// The system cursor's display count.

class Cursor {
public:
    // true: counts up until the cursor shows (count 0 or more); false: down until it hides.
    static void Show(bool show);
};
