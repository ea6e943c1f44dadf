#include "vesk/display/displayroot.h"

namespace Vesk {

void DisplayRoot::PlaceObject(ScriptThread* thread, int32_t tagCode, int32_t position) {
    calls.Append(Call{kPlace, thread, tagCode, position, 0});
}

void DisplayRoot::RemoveObject(ScriptThread* thread, int32_t tagCode, int32_t position) {
    calls.Append(Call{kRemove, thread, tagCode, position, 0});
}

void DisplayRoot::SetBackground(uint32_t rgb) {
    background = rgb;
    calls.Append(Call{kBackground, nullptr, 9, 0, rgb});
}

void DisplayRoot::RemoveAllChildren(ScriptThread* thread) { calls.Append(Call{kRemoveChildren, thread, 0, 0, 0}); }

void DisplayRoot::FinishRebuild(ScriptThread* thread) { calls.Append(Call{kFinishRebuild, thread, 0, 0, 0}); }

void* DisplayRoot::PlaceRootNode(ScriptThread* thread, int32_t depth) {
    if (!calls.Append(Call{kPlaceRoot, thread, 0, 0, static_cast<uint32_t>(depth)}))
        return nullptr;
    return thread; // stands for the node until nodes exist
}

uint32_t DisplayRoot::CountOf(int32_t kind) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < calls.Count(); ++i)
        n += calls[i].kind == kind ? 1 : 0;
    return n;
}

} // namespace Vesk
