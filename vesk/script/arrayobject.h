#pragma once
// Array objects: elements are members named by their index's interned name and
// `length` is an ordinary member (flags 3) kept in step with them.

#include <cstdint>

namespace Vesk {

class CorePlayer;
class ScriptObject;
struct ScriptValue;

// A new Array object bound to the global class "Array", one reference held by the
// caller (store it in a value, then Release). None without memory.
ScriptObject* NewArray(CorePlayer* core);
// Appends a copy as the element at `length`; an object that is not an array gets
// its `length` raised explicitly.
bool ArrayPush(ScriptObject* object, const ScriptValue& value);

namespace Array {
// length saturates from the double; a shrinking array loses the members beyond.
void SetLength(ScriptObject* object, double length, bool create);
bool Push(ScriptObject* object, const ScriptValue& value, uint32_t flags, int32_t mode);
inline bool PushPlain(ScriptObject* object, const ScriptValue& value, uint32_t flags) {
    return Push(object, value, flags, 1);
}
void Pop(ScriptObject* object, ScriptValue* out);
// n < 0 removes the first -n elements; n > 0 opens n undefined slots at the front.
void ShiftBy(ScriptObject* object, int32_t n);
} // namespace Array

} // namespace Vesk
