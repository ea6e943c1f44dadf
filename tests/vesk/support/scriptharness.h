#pragma once
// A core with its script world for the object-model tests, and native functions
// that stand in for script functions until the action runner lands.

#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/script/nametable.h"
#include "vesk/script/scriptobject.h"
#include "vesk/system/playermemory.h"
#include "vesk/support/hostmemory.h"

#include <string>

namespace VeskTest {

struct ScriptCore {
    LibraryScope library{false};
    Vesk::CorePlayer core;

    ScriptCore() = default;
    explicit ScriptCore(int32_t version) { core.scriptVersion = version; }

    Vesk::NameEntry* Name(const char* text) { return Vesk::InternName(text, &core); }
    // A new object held by the returned value (Release it).
    Vesk::ScriptValue NewObject() {
        Vesk::ScriptObject* o = Vesk::ScriptObject::New(&core);
        Vesk::ScriptValue v{};
        v.SetObject(o);
        return v;
    }
    Vesk::ScriptValue Number(double d) {
        Vesk::ScriptValue v{};
        v.SetNumber(&core, d);
        return v;
    }
    Vesk::ScriptValue Text(const char* t, int32_t version = 8) {
        Vesk::ScriptValue v{};
        v.SetText(&core, t, version);
        return v;
    }
    Vesk::ScriptValue Function(Vesk::NativeFunction f, int32_t user = 0) {
        Vesk::ScriptObject* o = core.NewFunction(f, user);
        Vesk::ScriptValue v{};
        v.SetObject(o);
        o->Release();
        return v;
    }
    std::string String(const Vesk::ScriptValue& v) {
        char* t = Vesk::ToStringValue(&core, v);
        std::string s = t != nullptr ? t : "<none>";
        Vesk::PlayerMemory::Free(t);
        return s;
    }
    void Set(Vesk::ScriptObject* o, const char* name, const Vesk::ScriptValue& v, uint32_t flags = 0) {
        o->SetMemberByName(name, v, flags);
    }
    // Sets and releases a value made for the call.
    void Put(Vesk::ScriptObject* o, const char* name, Vesk::ScriptValue v, uint32_t flags = 0) {
        o->SetMemberByName(name, v, flags);
        v.Release();
    }
    // Member by lookup (flags of GetMember); "<missing>" when not found.
    std::string Get(Vesk::ScriptObject* o, const char* name, int32_t flags = 0) {
        Vesk::ScriptValue v{};
        const bool found = core.GetMemberByName(o, name, &v, flags);
        std::string s = found ? String(v) : "<missing>";
        v.Release();
        return s;
    }
};

} // namespace VeskTest
