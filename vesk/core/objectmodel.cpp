// The core's script world: member lookup with its display specials, prototype
// chain and __resolve fallback; primitive and object conversion; instanceof; calls;
// the collector's trigger and roots.
#include "vesk/core/contextscope.h"
#include "vesk/core/conversions.h"
#include "vesk/core/coreplayer.h"
#include "vesk/core/sandboxcontext.h"
#include "vesk/core/scriptdisplay.h"
#include "vesk/script/functionobject.h"
#include "vesk/script/nametable.h"
#include "vesk/system/playermemory.h"
#include "vesk/system/vesksystem.h"
#include "vesk/text/bytestring.h"
#include "vesk/text/scriptstring.h"

#include <cstring>

namespace Vesk {

namespace {

constexpr int32_t kTrustedLevelLimit = 0x7EFFFFFD;

// "_level" followed by decimal digits: the level number, -1 for other names.
int32_t LevelNumberOf(const char* text, bool exact) {
    const char* prefix = "_level";
    for (int i = 0; i < 6; ++i) {
        char c = text[i];
        if (!exact && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != prefix[i])
            return -1;
    }
    const char* p = text + 6;
    if (*p < '0' || *p > '9')
        return -1;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX)
            return -1;
    }
    return *p == 0 ? static_cast<int32_t>(value) : -1;
}

struct CollectRoots {
    CorePlayer* core;
};

void MarkCoreRoots(ObjectMarker& marker, void* user) {
    CorePlayer* core = static_cast<CollectRoots*>(user)->core;
    for (uint32_t i = 0; i < core->rootMarkers.Count(); ++i)
        core->rootMarkers[i].marker(core, marker, core->rootMarkers[i].user);
    for (uint32_t i = 0; i < core->valueStack.Count(); ++i)
        marker.MarkValue(core->valueStack.items[i]);
    for (DeferredValues::Node* n = core->deferredValues.head; n != nullptr; n = n->next)
        marker.MarkValue(n->value);
    marker.Mark(core->globalWithoutContext);
    marker.MarkValue(core->argumentsGetter);
    marker.MarkValue(core->argumentsSetter);
    for (MovieDomain* d = core->domains.firstDomain; d != nullptr; d = d->next)
        if (d->globalObject != nullptr)
            marker.Mark(dynamic_cast<ScriptObject*>(d->globalObject));
}

} // namespace

bool CorePlayer::InitScript() {
    context.allocator = heap;
    if (!context.InitNames())
        return false;
    NameEntry** slots[] = {&names.proto,     &names.resolve,   &names.length,    &names.constructor,
                           &names.prototype, &names.valueOf,   &names.toString,  &names.arguments,
                           &names.constructorHidden, &names.object, &names.function};
    const char* texts[] = {"__proto__", "__resolve", "length", "constructor", "prototype", "valueOf",
                           "toString",  "arguments", "__constructor__", "Object", "Function"};
    for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i)
        *slots[i] = InternName(texts[i], &context);
    return names.function != nullptr;
}

void CorePlayer::FreeScript() {
    valueStack.Destroy();
    deferredValues.Clear();
    argumentsGetter.Release();
    argumentsSetter.Release();
    globalWithoutContext = nullptr;
    // Domains let go of their globals before the objects go.
    for (MovieDomain* d = domains.firstDomain; d != nullptr; d = d->next) {
        if (d->globalObject != nullptr)
            d->globalObject->SetDomain(nullptr);
        d->globalObject = nullptr;
    }
    objects.FreeAll();
    NameEntry** slots[] = {&names.proto,     &names.resolve,   &names.length,    &names.constructor,
                           &names.prototype, &names.valueOf,   &names.toString,  &names.arguments,
                           &names.constructorHidden, &names.object, &names.function};
    for (NameEntry** slot : slots) {
        ReleaseName(*slot);
        *slot = nullptr;
    }
    rootMarkers.Destroy();
    context.FreeNames();
}

bool CorePlayer::IsSpecialName(const NameEntry* name, const char* special) const {
    if (name == nullptr)
        return false;
    return TextEquals(name->text, special, scriptVersion >= 7);
}

ScriptObject* CorePlayer::GetGlobalObject(bool create) {
    ScriptObject* global = nullptr;
    MovieDomain* domain = currentContext != nullptr ? currentContext->domain : nullptr;
    if (domain != nullptr) {
        global = dynamic_cast<ScriptObject*>(domain->globalObject);
        if (global == nullptr && create) {
            global = ScriptObject::New(this);
            if (global != nullptr) {
                global->movieVersion = scriptVersion;
                domain->SetGlobalObject(global); // the domain's reference
                global->SetDomain(domain);
            }
        }
        return global;
    }
    if (globalWithoutContext == nullptr && create) {
        globalWithoutContext = ScriptObject::New(this);
        if (globalWithoutContext != nullptr)
            globalWithoutContext->Hold();
    }
    return globalWithoutContext;
}

bool CorePlayer::SetClassPrototype(ScriptObject* object, const char* className, uint32_t protoFlags) {
    ScriptObject* global = GetGlobalObject(false);
    if (object == nullptr || global == nullptr)
        return false;
    ScriptValue klass{};
    MemberRecord* member = global->FindMemberByText(className);
    if (member == nullptr || member->value.ObjectValue() == nullptr)
        return false;
    klass.Assign(this, member->value);
    ScriptObject* constructor = klass.ObjectValue();
    object->SetMember(names.constructor, klass, nullptr, kDontEnum | kDontDelete | kNoInherited, true);
    MemberRecord* prototype = constructor->FindMember(names.prototype);
    if (prototype != nullptr)
        object->SetProto(prototype->value, protoFlags);
    klass.Release();
    return prototype != nullptr;
}

bool CorePlayer::CallFunction(ScriptObject* thisObject, const ScriptValue& function, int32_t argc,
                              const ScriptValue* argv, ScriptValue* result) {
    result->Release();
    if (abortScripts || argc < 0)
        return false;
    ScriptObject* callee = function.ObjectValue();
    if (callee == nullptr)
        return false;
    if (callee->extension->nativeFunction != nullptr) {
        callee->AddRef();
        callee->extension->nativeFunction(this, thisObject, argc, argv, result, callee->extension->nativeIndex);
        callee->Release();
        return true;
    }
    if (callee->IsFunction() && scriptCall != nullptr)
        return scriptCall(this, thisObject, callee, argc, argv, result, scriptCallUser);
    return false;
}

bool CorePlayer::CallMethod(ScriptObject* thisObject, NameEntry* name, int32_t argc, const ScriptValue* argv,
                            ScriptValue* result) {
    ScriptValue method{};
    bool called = false;
    if (GetMember(thisObject, name, &method, 0))
        called = CallFunction(thisObject, method, argc, argv, result);
    method.Release();
    return called;
}

ScriptObject* CorePlayer::NewFunction(NativeFunction entry, int32_t userWord) {
    FunctionObject* function = FunctionObject::New(this);
    if (function == nullptr)
        return nullptr;
    function->AddRef();
    if (!function->SetNativeFunction(entry, userWord)) {
        function->Release();
        return nullptr;
    }
    function->movieVersion = scriptVersion;
    return function;
}

ScriptObject* CorePlayer::DefineNativeFunction(ScriptObject* object, const char* name, NativeFunction entry,
                                               int32_t userWord) {
    ScriptObject* function = NewFunction(entry, userWord);
    if (function == nullptr)
        return nullptr;
    ScriptValue v{};
    v.SetObject(function);
    function->Release();
    object->SetMemberByName(name, v, kNoInherited);
    v.Release();
    return function;
}

bool CorePlayer::GetMember(ScriptObject* start, NameEntry* name, ScriptValue* out, int32_t flags,
                           ScriptObject** holder) {
    if (start == nullptr || name == nullptr || abortScripts)
        return false;
    // Super proxies stand for the object they link to.
    ScriptObject* self = start;
    int32_t proxySteps = 0;
    while (self->superTarget != nullptr && proxySteps < static_cast<int32_t>(ScriptObject::kMaxChainSteps)) {
        self = self->superTarget;
        ++proxySteps;
    }
    ScriptObject* current = self;
    if (proxySteps > 0)
        for (int32_t i = 0; i <= proxySteps && current != nullptr; ++i)
            current = current->GetProto(8);
    if (current == nullptr)
        return false;
    ScriptObject* thisObject = proxySteps > 0 ? self : start;
    ScriptValue resolveFunction{};
    bool resolveNoted = false;
    bool undefinedFound = false;
    uint32_t steps = 0;
    bool found = false;
    while (current != nullptr) {
        MemberRecord* member = current->FindMember(name);
        if (member != nullptr && ((member->flags & kPlaceholder) == 0 || (flags & kLookupHidden) != 0)) {
            if (member->property != nullptr && (member->flags & kSkipGetter) == 0 && member->Depth() < ScriptObject::kMaxDepth) {
                ScriptValue getter{};
                getter.Assign(this, member->property->getter);
                member->RaiseDepth();
                ScriptValue result{};
                current->AddRef();
                CallFunction(thisObject, getter, 0, nullptr, &result);
                member->LowerDepth();
                current->Release();
                getter.Release();
                out->MoveFrom(result);
            } else {
                if (current->display != nullptr && member->value.IsBound() && member->value.Binding() == nullptr) {
                    // A bound slot gets its path now: the object's target path and the name.
                    const char* path = current->display->TargetPath();
                    ByteString binding;
                    binding.Init(&context, 5);
                    if (path != nullptr) {
                        binding.AppendText(path);
                        binding.AppendChar('.');
                    }
                    binding.AppendText(name->text);
                    if (binding.Text() != nullptr)
                        member->value.Bind(this, binding.Text());
                }
                out->Assign(this, member->value);
            }
            found = true;
            break;
        }
        if (holder != nullptr)
            *holder = current;
        if (ScriptDisplay* display = current->display) {
            if (IsSpecialName(name, "_global")) {
                out->SetObject(GetGlobalObject(true));
                found = true;
                break;
            }
            if (IsSpecialName(name, "_parent")) {
                ScriptObject* parent = display->ParentObject();
                if (parent != nullptr)
                    out->SetObject(parent);
                else
                    out->Release();
                found = true;
                break;
            }
            if (IsSpecialName(name, "_root")) {
                ScriptObject* root = display->RootObject();
                if (root != nullptr)
                    out->SetObject(root);
                else
                    out->Release();
                found = true;
                break;
            }
            const int32_t level = LevelNumberOf(name->text, scriptVersion >= 7);
            if (level >= 0) {
                const bool trusted = currentContext != nullptr && currentContext->domain != nullptr &&
                                     currentContext->domain->trusted != 0;
                ScriptObject* levelObject_ = level <= kTrustedLevelLimit || trusted
                                                 ? (levelObject != nullptr ? levelObject(this, level, levelObjectUser) : nullptr)
                                                 : nullptr;
                if (levelObject_ != nullptr) {
                    out->SetObject(levelObject_);
                    found = true;
                }
                break;
            }
            if (ScriptObject* child = display->ChildObject(name)) {
                if (child->protoMember == nullptr)
                    SetClassPrototype(child, "MovieClip");
                out->SetObject(child);
                found = true;
                break;
            }
            if (display->ReadProperty(name->text, out)) {
                found = true;
                break;
            }
            int32_t scroll = 0;
            int32_t maxScroll = 0;
            if ((IsSpecialName(name, "scroll") || IsSpecialName(name, "maxscroll")) &&
                display->TextScroll(&scroll, &maxScroll)) {
                out->SetNumber(this, (IsSpecialName(name, "scroll") ? scroll : maxScroll) + 1);
                found = true;
                break;
            }
        }
        if ((flags & kLookupResolve) != 0 && !resolveNoted && current->resolveMember != nullptr) {
            resolveFunction.Assign(this, current->resolveMember->value);
            resolveNoted = true;
        }
        if (current->display != nullptr && current->protoMember == nullptr)
            SetClassPrototype(current, "MovieClip");
        ScriptObject* proto = current->GetProto(8);
        if (proto == nullptr)
            break;
        if (name == names.proto || IsSpecialName(name, "__proto__")) {
            out->SetObject(proto);
            found = true;
            break;
        }
        if (++steps >= ScriptObject::kMaxChainSteps) {
            AbortScripts();
            chainOverflow = true;
            resolveFunction.Release();
            return false;
        }
        current = proto;
    }
    if (!found && resolveNoted && resolveFunction.ObjectValue() != nullptr) {
        ScriptValue argument{};
        argument.SetText(this, name->text, 8);
        ScriptValue result{};
        ContextScope scope(this);
        ScriptObject* global = GetGlobalObject(true);
        if (currentContext != nullptr)
            scope.Begin(currentContext);
        const bool previousForce = forceContextSwitch;
        forceContextSwitch = true;
        CallFunction(thisObject, resolveFunction, 1, &argument, &result);
        forceContextSwitch = previousForce;
        scope.End();
        argument.Release();
        // On a domain's own global object an undefined answer counts as missing.
        if (thisObject == global && result.IsUndefined()) {
            undefinedFound = false;
        } else {
            out->MoveFrom(result);
            found = true;
        }
        result.Release();
    }
    (void)undefinedFound;
    resolveFunction.Release();
    return found;
}

bool CorePlayer::GetMemberByName(ScriptObject* object, const char* name, ScriptValue* out, int32_t flags) {
    NameEntry* entry = InternName(name, this);
    if (entry == nullptr)
        return false;
    const bool found = GetMember(object, entry, out, flags);
    entry->Release();
    return found;
}

char* CorePlayer::GetMemberString(ScriptObject* object, const char* name) {
    ScriptValue v{};
    char* text = nullptr;
    if (GetMemberByName(object, name, &v, 0))
        text = ToStringValue(this, v);
    v.Release();
    return text;
}

bool CorePlayer::ToObject(const ScriptValue& value, ScriptValue* out) {
    const ScriptValue& v = value.Resolved();
    const char* constructorName = nullptr;
    switch (v.Kind()) {
    case ScriptValue::kClip:
    case ScriptValue::kObject:
        return out->Assign(this, v);
    case ScriptValue::kInteger:
    case ScriptValue::kNumber:
        constructorName = "Number";
        break;
    case ScriptValue::kString:
        constructorName = "String";
        break;
    case ScriptValue::kBoolean:
        constructorName = "Boolean";
        break;
    default:
        return false;
    }
    ScriptObject* global = GetGlobalObject(true);
    ScriptValue constructor{};
    ScriptValue result{};
    bool ok = false;
    if (global != nullptr && GetMemberByName(global, constructorName, &constructor, 0))
        CallFunction(nullptr, constructor, 1, &v, &result);
    if (result.ObjectValue() != nullptr) {
        if (value.IsBound())
            result.Bind(this, value.Binding());
        out->MoveFrom(result);
        ok = true;
    }
    constructor.Release();
    result.Release();
    return ok;
}

ScriptObject* CorePlayer::ObjectOfValue(const ScriptValue& value, ScriptValue* holder) {
    const ScriptValue& v = value.Resolved();
    if (v.Tag() == ScriptValue::kTagClip)
        return v.ClipValue() != nullptr ? v.ClipValue()->Resolve() : nullptr;
    if (v.Tag() == ScriptValue::kTagObject)
        return v.ObjectValue();
    if (holder == nullptr || !ToObject(v, holder))
        return nullptr;
    return holder->ObjectValue();
}

int32_t CorePlayer::InstanceOf(const ScriptValue& value, const ScriptValue& constructor) {
    ScriptObject* left = value.Kind() == ScriptValue::kClip ? ObjectOfValue(value, nullptr) : value.ObjectValue();
    if (left == nullptr)
        return 0;
    ScriptValue constructorHolder{};
    ScriptObject* right = ObjectOfValue(constructor, &constructorHolder);
    ScriptObject* prototype = nullptr;
    if (right != nullptr) {
        MemberRecord* member = right->FindMember(names.prototype);
        prototype = member != nullptr ? member->value.ObjectValue() : nullptr;
    }
    int32_t result = 0;
    // An explicit walk: interface links count toward the same 256 steps, so an
    // interface cycle ends.
    uint32_t steps = 0;
    for (ScriptObject* o = prototype != nullptr ? left->GetProto(8) : nullptr; o != nullptr && result == 0;
         o = o->GetProto(8)) {
        if (++steps > ScriptObject::kMaxChainSteps) {
            AbortScripts();
            result = 0;
            break;
        }
        if (o == prototype) {
            result = 1;
            break;
        }
        for (uint32_t i = 0; i < o->interfaceCount && result == 0; ++i) {
            for (ScriptObject* f = o->interfaces[i]; f != nullptr; f = f->interfaceCount != 0 ? f->interfaces[0] : nullptr) {
                if (++steps > ScriptObject::kMaxChainSteps) {
                    AbortScripts();
                    constructorHolder.Release();
                    return 0;
                }
                if (f == prototype) {
                    result = 1;
                    break;
                }
            }
        }
    }
    constructorHolder.Release();
    return result;
}

bool CorePlayer::ToPrimitive(const ScriptValue& value, ScriptValue* out, int32_t hint) {
    const ScriptValue& v = value.Resolved();
    if (v.Tag() != ScriptValue::kTagObject)
        return out->Assign(this, v);
    ScriptObject* object = v.ObjectValue();
    NameEntry* method =
        hint == kHintString || (hint == kHintDefault && object->kind == ScriptObject::kKindDate) ? names.toString : names.valueOf;
    ScriptValue result{};
    object->AddRef();
    CallMethod(object, method, 0, nullptr, &result);
    object->Release();
    out->MoveFrom(result);
    result.Release();
    return out->Kind() != ScriptValue::kObject;
}

uint32_t CorePlayer::ObjectEventMask(ScriptObject* object) { return object != nullptr ? object->EventMask() : 0; }

double CorePlayer::ToNumber(const ScriptValue& value) { return ToNumberValue(this, value, false); }

char* CorePlayer::ToString(const ScriptValue& value) { return ToStringValue(this, value); }

bool CorePlayer::ToBoolean(const ScriptValue& value) { return ToBooleanValue(this, value) != 0; }

int32_t CorePlayer::ToInt32(const ScriptValue& value) { return ToInt32Value(this, value); }

bool CorePlayer::AddRootMarker(RootMarker marker, void* user) {
    return rootMarkers.Append(RootEntry{marker, user});
}

void CorePlayer::SeedRandom(uint32_t seed) { random.Seed(seed); }

int32_t CorePlayer::CollectNow() {
    ContextScope scope(this);
    scope.BeginNone();
    CollectRoots roots{this};
    const int32_t freed = objects.Collect(MarkCoreRoots, &roots);
    collectThreshold = objects.count + objects.count / 4;
    lastCollectTime = VeskSystem::GetMilliseconds31();
    ++collections;
    scope.End();
    return freed;
}

bool CorePlayer::CollectGarbage() {
    if (display.contextCount != 0 || collectionBlocked || collectionsThisStep >= kMaxCollectionsPerStep)
        return false;
    const uint32_t now = VeskSystem::GetMilliseconds31();
    if (VeskSystem::ElapsedMilliseconds31(lastCollectTime, now) <= kCollectIntervalMs && objects.count <= collectThreshold)
        return false;
    ++collectionsThisStep;
    CollectNow();
    return true;
}

} // namespace Vesk
