#pragma once
// What the object model asks of the display object behind a clip's, button's or
// text field's script object. The display list fills it in; tests stand in for it.

#include <cstdint>

namespace Vesk {

class ScriptObject;
struct NameEntry;
struct ScriptValue;

class ScriptDisplay {
public:
    static constexpr int32_t kButton = 2;
    static constexpr int32_t kSprite = 6;
    static constexpr int32_t kEditText = 9;
    static constexpr int32_t kMovieClipHolder = 97;
    static constexpr int32_t kRoot = 98;

    virtual ~ScriptDisplay() = default;
    // The object of the parent node, none at the top.
    virtual ScriptObject* ParentObject() = 0;
    // The object of the top node of the current level, none without a node.
    virtual ScriptObject* RootObject() = 0;
    // The object of the display child of that name, none when there is none.
    virtual ScriptObject* ChildObject(NameEntry* name) = 0;
    // A built-in property (_x ... blendMode) by name; false when name is none of them.
    virtual bool ReadProperty(const char* name, ScriptValue* out) = 0;
    // The character kind (button 2, sprite 6, edit text 9, holder 97, root 98).
    virtual int32_t CharacterKind() const = 0;
    // The object's absolute target path in dot form, none when unknown.
    virtual const char* TargetPath() { return nullptr; }
    // An onEnterFrame handler was defined on the object.
    virtual void MarkEnterFrame() {}
    // The text field bound to the object's variable: scroll and maximum scroll.
    virtual bool TextScroll(int32_t* scroll, int32_t* maxScroll) {
        (void)scroll;
        (void)maxScroll;
        return false;
    }
};

} // namespace Vesk
