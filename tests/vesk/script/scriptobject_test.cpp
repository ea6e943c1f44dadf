#include "vesk/support/scriptharness.h"

#include "vesk/core/scriptdisplay.h"
#include "vesk/script/arrayobject.h"
#include "vesk/script/nametable.h"
#include "vesk/script/scriptobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::ScriptCore;

// What the test natives saw.
struct MemberCalls {
    int setterCalls = 0;
    int getterCalls = 0;
    int watchCalls = 0;
    ScriptObject* lastThis = nullptr;
    std::string lastArgument;
    std::vector<std::string> watchArguments;
} g_memberCalls;

void RecordingSetter(CorePlayer* core, ScriptObject* self, int32_t argc, const ScriptValue* argv, ScriptValue*, int32_t) {
    ++g_memberCalls.setterCalls;
    g_memberCalls.lastThis = self;
    char* t = argc > 0 ? ToStringValue(core, argv[0]) : nullptr;
    g_memberCalls.lastArgument = t != nullptr ? t : "";
    PlayerMemory::Free(t);
}

void FortyTwoGetter(CorePlayer* core, ScriptObject* self, int32_t, const ScriptValue*, ScriptValue* result, int32_t) {
    ++g_memberCalls.getterCalls;
    g_memberCalls.lastThis = self;
    result->SetNumber(core, 42);
}

// Reads its own property again: the depth limit ends the recursion.
void SelfReadingGetter(CorePlayer* core, ScriptObject* self, int32_t, const ScriptValue*, ScriptValue* result, int32_t) {
    ++g_memberCalls.getterCalls;
    ScriptValue inner{};
    core->GetMemberByName(self, "deep", &inner, 0);
    const double depth = inner.IsNumeric() ? inner.NumberValue() : 0;
    inner.Release();
    result->SetNumber(core, depth + 1);
}

void WatchReturnsFive(CorePlayer* core, ScriptObject*, int32_t argc, const ScriptValue* argv, ScriptValue* result, int32_t) {
    ++g_memberCalls.watchCalls;
    g_memberCalls.watchArguments.clear();
    for (int32_t i = 0; i < argc; ++i) {
        char* t = ToStringValue(core, argv[i]);
        g_memberCalls.watchArguments.push_back(t != nullptr ? t : "");
        PlayerMemory::Free(t);
    }
    result->SetNumber(core, 5);
}

// Sets the watched member again from inside its own callback.
void WatchSetsAgain(CorePlayer* core, ScriptObject* self, int32_t, const ScriptValue* argv, ScriptValue* result, int32_t) {
    ++g_memberCalls.watchCalls;
    self->SetMemberByName("w", ScriptValue::Inline(1));
    result->Assign(core, argv[2]);
}

void ResolveByName(CorePlayer* core, ScriptObject*, int32_t argc, const ScriptValue* argv, ScriptValue* result, int32_t) {
    char* t = argc > 0 ? ToStringValue(core, argv[0]) : nullptr;
    std::string name = t != nullptr ? t : "";
    PlayerMemory::Free(t);
    if (name != "nothing")
        result->SetText(core, ("resolved " + name).c_str());
}

class TestDisplay final : public ScriptDisplay {
public:
    ScriptObject* parent = nullptr;
    ScriptObject* root = nullptr;
    ScriptObject* child = nullptr;
    NameEntry* childName = nullptr;
    int32_t kind = kSprite;
    int enterFrameMarks = 0;
    ScriptObject* ParentObject() override { return parent; }
    ScriptObject* RootObject() override { return root; }
    ScriptObject* ChildObject(NameEntry* name) override { return name == childName ? child : nullptr; }
    bool ReadProperty(const char* name, ScriptValue* out) override {
        if (std::string(name) != "_x")
            return false;
        *out = ScriptValue::Inline(20);
        return true;
    }
    int32_t CharacterKind() const override { return kind; }
    void MarkEnterFrame() override { ++enterFrameMarks; }
};

TEST(ScriptMembers, HashIndexAtSixteenMembersGivesTheSameResults) {
    ScriptCore s;
    ScriptValue v = s.NewObject();
    ScriptObject* o = v.ObjectValue();
    for (int i = 0; i < 20; ++i) {
        s.Set(o, ("m" + std::to_string(i)).c_str(), ScriptValue::Inline(i));
        EXPECT_EQ(o->index != nullptr, i >= 15) << i;
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(s.Get(o, ("m" + std::to_string(i)).c_str()), std::to_string(i));
    // Names match by identity in the index as in the list: no case folding.
    EXPECT_EQ(s.Get(o, "M3"), "<missing>");
    NameEntry* m7 = s.Name("m7");
    EXPECT_EQ(o->DeleteMember(m7), 1);
    EXPECT_EQ(o->FindMember(m7), nullptr);
    EXPECT_EQ(s.Get(o, "m8"), "8");
    // Insertion order is kept for enumeration.
    EXPECT_STREQ(o->members[7]->name->text, "m8");
    m7->Release();
    v.Release();
}

TEST(ScriptMembers, ReadOnlyDontDeleteAndForcedWrites) {
    ScriptCore s;
    ScriptValue v = s.NewObject();
    ScriptObject* o = v.ObjectValue();
    s.Set(o, "fixed", ScriptValue::Inline(1), kReadOnly | kDontDelete | kForceWrite);
    EXPECT_EQ(o->FindMemberByText("fixed")->flags & 0xFF, kReadOnly | kDontDelete);
    EXPECT_EQ(o->SetMemberByName("fixed", ScriptValue::Inline(2)), nullptr);
    EXPECT_EQ(s.Get(o, "fixed"), "1");
    EXPECT_NE(o->SetMemberByName("fixed", ScriptValue::Inline(3), kForceWrite), nullptr);
    EXPECT_EQ(s.Get(o, "fixed"), "3");
    NameEntry* name = s.Name("fixed");
    EXPECT_EQ(o->DeleteMember(name), 0);
    EXPECT_EQ(s.Get(o, "fixed"), "3");
    name->Release();
    // The change counter advances by one per assignment and wraps at 16.
    MemberRecord* m = o->FindMemberByText("fixed");
    const uint32_t before = m->ChangeCounter();
    for (int i = 0; i < 16; ++i)
        o->SetMemberByName("fixed", ScriptValue::Inline(i), kForceWrite);
    EXPECT_EQ(m->ChangeCounter(), before);
    v.Release();
}

TEST(ScriptMembers, InheritedSetterRunsAndStoresNothingInTheObject) {
    ScriptCore s;
    g_memberCalls = MemberCalls{};
    ScriptValue protoValue = s.NewObject();
    ScriptValue objectValue = s.NewObject();
    ScriptObject* proto = protoValue.ObjectValue();
    ScriptObject* object = objectValue.ObjectValue();
    ScriptValue getter = s.Function(FortyTwoGetter);
    ScriptValue setter = s.Function(RecordingSetter);
    NameEntry* x = s.Name("x");
    ASSERT_EQ(proto->AddProperty(x, getter, setter), 1);
    EXPECT_NE(proto->flags & ScriptObject::kHasProperties, 0);
    object->SetProto(protoValue, 0);
    EXPECT_NE(object->SetMember(x, ScriptValue::Inline(9), nullptr, 0, true), nullptr);
    EXPECT_EQ(g_memberCalls.setterCalls, 1);
    EXPECT_EQ(g_memberCalls.lastThis, object);
    EXPECT_EQ(g_memberCalls.lastArgument, "9");
    EXPECT_EQ(object->FindMember(x), nullptr);
    // The getter runs with the starting object as this.
    EXPECT_EQ(s.Get(object, "x"), "42");
    EXPECT_EQ(g_memberCalls.lastThis, object);
    // With 0x200 no inherited setter is searched: the member is stored here.
    object->SetMember(x, ScriptValue::Inline(8), nullptr, kNoInherited, true);
    EXPECT_EQ(g_memberCalls.setterCalls, 1);
    EXPECT_NE(object->FindMember(x), nullptr);
    // Failures of AddProperty leave the member unchanged.
    NameEntry* empty = s.Name("");
    EXPECT_EQ(proto->AddProperty(empty, getter, setter), 0);
    EXPECT_EQ(proto->AddProperty(x, ScriptValue::Inline(1), setter), 0);
    EXPECT_EQ(proto->AddProperty(x, getter, ScriptValue::Inline(1)), 0);
    EXPECT_EQ(proto->AddProperty(x, getter, ScriptValue::Null()), 1);
    for (NameEntry* n : {x, empty})
        n->Release();
    for (ScriptValue* p : {&getter, &setter, &protoValue, &objectValue})
        p->Release();
}

TEST(ScriptMembers, GetterDepthStopsAtFifteen) {
    ScriptCore s;
    g_memberCalls = MemberCalls{};
    ScriptValue v = s.NewObject();
    ScriptObject* o = v.ObjectValue();
    ScriptValue getter = s.Function(SelfReadingGetter);
    NameEntry* deep = s.Name("deep");
    o->AddProperty(deep, getter, ScriptValue::Null());
    // The innermost read sees the raw stored value (undefined, counted as 0).
    EXPECT_EQ(s.Get(o, "deep"), "15");
    EXPECT_EQ(g_memberCalls.getterCalls, 15);
    deep->Release();
    getter.Release();
    v.Release();
}

TEST(ScriptMembers, WatchReplacesTheValueAndNestsAtMostFifteenDeep) {
    ScriptCore s;
    g_memberCalls = MemberCalls{};
    ScriptValue v = s.NewObject();
    ScriptObject* o = v.ObjectValue();
    ScriptValue five = s.Function(WatchReturnsFive);
    ScriptValue user = s.Text("data");
    NameEntry* a = s.Name("a");
    s.Set(o, "a", ScriptValue::Inline(1));
    ASSERT_EQ(o->Watch(a, five, user), 1);
    s.Set(o, "a", ScriptValue::Inline(77));
    EXPECT_EQ(s.Get(o, "a"), "5");
    EXPECT_EQ(g_memberCalls.watchArguments, (std::vector<std::string>{"a", "1", "77", "data"}));
    EXPECT_EQ(o->Watch(a, ScriptValue::Inline(3), user), 0);
    EXPECT_TRUE(o->Unwatch(a));
    s.Set(o, "a", ScriptValue::Inline(78));
    EXPECT_EQ(s.Get(o, "a"), "78");
    ScriptValue again = s.Function(WatchSetsAgain);
    NameEntry* w = s.Name("w");
    o->Watch(w, again, ScriptValue{});
    g_memberCalls.watchCalls = 0;
    s.Set(o, "w", ScriptValue::Inline(2));
    EXPECT_EQ(g_memberCalls.watchCalls, 15);
    for (NameEntry* n : {a, w})
        n->Release();
    for (ScriptValue* p : {&five, &user, &again, &v})
        p->Release();
}

TEST(ScriptMembers, EventMaskBitsFollowHandlerNamesAndDisplayKinds) {
    ScriptCore s;
    ScriptValue protoValue = s.NewObject();
    ScriptValue v = s.NewObject();
    ScriptObject* o = v.ObjectValue();
    TestDisplay display;
    o->display = &display;
    s.Set(o, "onEnterFrame", ScriptValue::Inline(1));
    EXPECT_EQ(o->eventMask, 1u << 1);
    EXPECT_EQ(display.enterFrameMarks, 1);
    s.Set(o, "onData", ScriptValue::Inline(1));
    s.Set(o, "onDataX", ScriptValue::Inline(1));
    EXPECT_EQ(o->eventMask, (1u << 1) | (1u << 8));
    s.Set(protoValue.ObjectValue(), "onPress", ScriptValue::Inline(1));
    o->SetProto(protoValue, 0);
    EXPECT_EQ(s.core.ObjectEventMask(o), (1u << 1) | (1u << 8) | (1u << 10));
    display.kind = ScriptDisplay::kButton;
    EXPECT_EQ(s.core.ObjectEventMask(o), (1u << 10) & ~0x4033Fu);
    display.kind = ScriptDisplay::kEditText;
    EXPECT_EQ(s.core.ObjectEventMask(o), 1u << 10 & ~0x403FFu);
    NameEntry* handler = s.Name("onEnterFrame");
    EXPECT_EQ(o->DeleteMember(handler), 1);
    EXPECT_EQ(o->eventMask, 1u << 8);
    handler->Release();
    o->display = nullptr;
    protoValue.Release();
    v.Release();
}

TEST(ScriptMembers, ArrayLengthFollowsElements) {
    ScriptCore s;
    ScriptObject* array = NewArray(&s.core);
    ASSERT_NE(array, nullptr);
    ScriptValue a = s.Text("a");
    ScriptValue b = s.Text("b");
    ScriptValue c = s.Text("c");
    for (ScriptValue* p : {&a, &b, &c})
        ArrayPush(array, *p);
    EXPECT_EQ(array->Length(), 3);
    NameEntry* nine = InternIndex(9, &s.core);
    array->SetMember(nine, a, nullptr, 0, true);
    EXPECT_EQ(array->Length(), 10);
    nine->Release();
    // length 5 -> 2 deletes 2..4; -1 deletes everything and stores -1.
    s.Set(array, "length", ScriptValue::Inline(5));
    EXPECT_EQ(array->memberCount, 4u); // length, 0, 1, 2
    Array::SetLength(array, 2, false);
    EXPECT_EQ(s.Get(array, "2"), "<missing>");
    EXPECT_EQ(s.Get(array, "1"), "b");
    ScriptValue minus = s.Number(-1);
    s.Set(array, "length", minus);
    EXPECT_EQ(array->Length(), -1);
    EXPECT_EQ(array->memberCount, 1u);
    // A length from NaN or beyond 32 bits saturates; a huge shrink walks the members only.
    Array::SetLength(array, NAN, false);
    EXPECT_EQ(array->Length(), 0);
    Array::SetLength(array, 1e300, false);
    EXPECT_EQ(array->Length(), 2147483647.0);
    Array::SetLength(array, 0, false);
    EXPECT_EQ(array->memberCount, 1u);
    ScriptValue out = s.Text("x");
    Array::Pop(array, &out);
    EXPECT_TRUE(out.IsUndefined());
    EXPECT_EQ(array->Length(), 0);
    // Shifts.
    for (ScriptValue* p : {&a, &b, &c})
        ArrayPush(array, *p);
    Array::ShiftBy(array, -1);
    EXPECT_EQ(array->Length(), 2);
    EXPECT_EQ(s.Get(array, "0") + s.Get(array, "1") + s.Get(array, "2"), "bc<missing>");
    Array::SetLength(array, 0, false);
    ArrayPush(array, a);
    Array::ShiftBy(array, 2);
    EXPECT_EQ(array->Length(), 3);
    EXPECT_EQ(s.Get(array, "2"), "a");
    ScriptValue first{};
    EXPECT_TRUE(array->GetElement(0, &first));
    EXPECT_TRUE(first.IsUndefined());
    EXPECT_FALSE(array->GetElement(3, &first));
    // A script-set length of 10^9 moves only the members there.
    s.Put(array, "length", s.Number(1e9));
    Array::ShiftBy(array, 1);
    EXPECT_EQ(array->Length(), 1e9 + 1);
    EXPECT_EQ(s.Get(array, "3"), "a");
    Array::Pop(array, &out);
    EXPECT_TRUE(out.IsUndefined());
    // A plain object's length is raised explicitly by a push.
    ScriptValue plain = s.NewObject();
    ArrayPush(plain.ObjectValue(), a);
    EXPECT_EQ(plain.ObjectValue()->Length(), 1);
    for (ScriptValue* p : {&a, &b, &c, &minus, &out, &plain})
        p->Release();
    array->Release();
}

TEST(ScriptLookup, PrototypesResolveAndChainLimit) {
    ScriptCore s;
    ScriptValue base = s.NewObject();
    ScriptValue derived = s.NewObject();
    s.Put(base.ObjectValue(), "inherited", s.Text("from base"));
    derived.ObjectValue()->SetProto(base, 0);
    EXPECT_EQ(s.Get(derived.ObjectValue(), "inherited"), "from base");
    ScriptObject* holder = nullptr;
    NameEntry* inherited = s.Name("inherited");
    ScriptValue out{};
    EXPECT_TRUE(s.core.GetMember(derived.ObjectValue(), inherited, &out, 0, &holder));
    EXPECT_EQ(holder, derived.ObjectValue());
    EXPECT_EQ(s.Get(derived.ObjectValue(), "__proto__"), "[type Object]");
    // __resolve answers missing names only with the resolve flag.
    ScriptValue resolve = s.Function(ResolveByName);
    s.Set(base.ObjectValue(), "__resolve", resolve);
    EXPECT_EQ(s.Get(derived.ObjectValue(), "missing", CorePlayer::kLookupResolve), "resolved missing");
    EXPECT_EQ(s.Get(derived.ObjectValue(), "missing"), "<missing>");
    EXPECT_EQ(s.Get(derived.ObjectValue(), "inherited", CorePlayer::kLookupResolve), "from base");
    // On a global object an undefined answer counts as missing.
    ScriptObject* global = s.core.GetGlobalObject(true);
    s.Set(global, "__resolve", resolve);
    EXPECT_EQ(s.Get(global, "nothing", CorePlayer::kLookupResolve), "<missing>");
    EXPECT_EQ(s.Get(global, "some", CorePlayer::kLookupResolve), "resolved some");
    // Placeholders are hidden unless asked for.
    s.Set(derived.ObjectValue(), "pending", ScriptValue::Inline(4));
    derived.ObjectValue()->FindMemberByText("pending")->flags |= kPlaceholder;
    EXPECT_EQ(s.Get(derived.ObjectValue(), "pending"), "<missing>");
    EXPECT_EQ(s.Get(derived.ObjectValue(), "pending", CorePlayer::kLookupHidden), "4");
    // 257 links: the walk stops and scripts are aborted.
    std::vector<ScriptValue> chain(300);
    for (ScriptValue& link : chain)
        link = s.NewObject();
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i].ObjectValue()->SetProto(chain[i + 1], 0);
    s.Set(chain.back().ObjectValue(), "far", ScriptValue::Inline(1));
    EXPECT_EQ(s.Get(chain[200].ObjectValue(), "far"), "1");
    EXPECT_FALSE(s.core.abortScripts);
    EXPECT_EQ(s.Get(chain[0].ObjectValue(), "far"), "<missing>");
    EXPECT_TRUE(s.core.abortScripts);
    for (ScriptValue& link : chain)
        link.Release();
    out.Release();
    inherited->Release();
    for (ScriptValue* p : {&base, &derived, &resolve})
        p->Release();
}

TEST(ScriptLookup, DisplaySpecialsAndLetterCaseByVersion) {
    for (int32_t version : {6, 7}) {
        SCOPED_TRACE(version);
        ScriptCore s(version);
        ScriptValue clip = s.NewObject();
        ScriptValue root = s.NewObject();
        ScriptValue child = s.NewObject();
        s.Put(root.ObjectValue(), "name", s.Text("root"));
        s.Put(child.ObjectValue(), "name", s.Text("child"));
        TestDisplay display;
        display.root = root.ObjectValue();
        display.child = child.ObjectValue();
        display.childName = s.Name("menu");
        clip.ObjectValue()->display = &display;
        ScriptObject* o = clip.ObjectValue();
        s.Set(o, "myVar", ScriptValue::Inline(3));
        EXPECT_EQ(s.Get(o, "myVar"), "3");
        EXPECT_EQ(s.Get(o, "MYVAR"), "<missing>");
        ScriptValue r{};
        const bool rootFound = s.core.GetMemberByName(o, "_ROOT", &r);
        EXPECT_EQ(rootFound, version < 7);
        if (rootFound) {
            EXPECT_EQ(r.ObjectValue(), root.ObjectValue());
        }
        r.Release();
        EXPECT_EQ(s.Get(o, "_root"), "[type Object]");
        // _parent at the top is undefined and found.
        ScriptValue parent = s.Text("before");
        EXPECT_TRUE(s.core.GetMemberByName(o, "_parent", &parent));
        EXPECT_TRUE(parent.IsUndefined());
        EXPECT_EQ(s.Get(o, "menu"), "[type Object]");
        EXPECT_EQ(s.Get(o, "_x"), "20");
        ScriptValue g{};
        EXPECT_TRUE(s.core.GetMemberByName(o, "_global", &g));
        EXPECT_EQ(g.ObjectValue(), s.core.GetGlobalObject(false));
        g.Release();
        display.childName->Release();
        o->display = nullptr;
        for (ScriptValue* p : {&clip, &root, &child})
            p->Release();
    }
}

ScriptObject* LevelZeroOnly(CorePlayer*, int32_t level, void* user) {
    return level == 0 || level == 0x7EFFFFFE ? static_cast<ScriptObject*>(user) : nullptr;
}

TEST(ScriptLookup, LevelNamesAndTheTrustedLevels) {
    for (int32_t version : {6, 7}) {
        SCOPED_TRACE(version);
        ScriptCore s(version);
        ScriptValue clip = s.NewObject();
        ScriptValue level = s.NewObject();
        TestDisplay display;
        clip.ObjectValue()->display = &display;
        s.core.levelObject = LevelZeroOnly;
        s.core.levelObjectUser = level.ObjectValue();
        ScriptValue out{};
        EXPECT_TRUE(s.core.GetMemberByName(clip.ObjectValue(), "_level0", &out));
        EXPECT_EQ(out.ObjectValue(), level.ObjectValue());
        EXPECT_EQ(s.core.GetMemberByName(clip.ObjectValue(), "_LEVEL0", &out), version < 7);
        EXPECT_FALSE(s.core.GetMemberByName(clip.ObjectValue(), "_level3", &out));
        // Levels above 0x7EFFFFFD need a trusted domain.
        EXPECT_FALSE(s.core.GetMemberByName(clip.ObjectValue(), "_level2130706430", &out));
        out.Release();
        clip.ObjectValue()->display = nullptr;
        clip.Release();
        level.Release();
    }
}

TEST(ScriptLookup, SuperProxyStartsAboveTheRealObject) {
    ScriptCore s;
    ScriptValue grand = s.NewObject();
    ScriptValue parent = s.NewObject();
    ScriptValue self = s.NewObject();
    ScriptValue proxy = s.NewObject();
    s.Put(grand.ObjectValue(), "m", s.Text("grand"));
    s.Put(parent.ObjectValue(), "m", s.Text("parent"));
    s.Put(self.ObjectValue(), "m", s.Text("self"));
    parent.ObjectValue()->SetProto(grand, 0);
    self.ObjectValue()->SetProto(parent, 0);
    proxy.ObjectValue()->superTarget = self.ObjectValue();
    // One proxy step: the lookup starts two __proto__ steps above the real object.
    EXPECT_EQ(s.Get(proxy.ObjectValue(), "m"), "grand");
    g_memberCalls = MemberCalls{};
    ScriptValue getter = s.Function(FortyTwoGetter);
    NameEntry* p = s.Name("p");
    grand.ObjectValue()->AddProperty(p, getter, ScriptValue::Null());
    EXPECT_EQ(s.Get(proxy.ObjectValue(), "p"), "42");
    EXPECT_EQ(g_memberCalls.lastThis, self.ObjectValue());
    proxy.ObjectValue()->superTarget = nullptr;
    p->Release();
    for (ScriptValue* v : {&grand, &parent, &self, &proxy, &getter})
        v->Release();
}

TEST(ScriptLookup, InstanceOfFollowsPrototypesAndEndsInterfaceCycles) {
    ScriptCore s;
    ScriptValue ctorA = s.NewObject();
    ScriptValue ctorB = s.NewObject();
    ScriptValue protoA = s.NewObject();
    ScriptValue protoB = s.NewObject();
    s.Set(ctorA.ObjectValue(), "prototype", protoA);
    s.Set(ctorB.ObjectValue(), "prototype", protoB);
    ScriptValue instance = s.NewObject();
    instance.ObjectValue()->SetProto(protoA, 0);
    EXPECT_EQ(s.core.InstanceOf(instance, ctorA), 1);
    EXPECT_EQ(s.core.InstanceOf(instance, ctorB), 0);
    EXPECT_EQ(s.core.InstanceOf(ScriptValue::Inline(1), ctorA), 0);
    EXPECT_EQ(s.core.InstanceOf(instance, ScriptValue::Null()), 0);
    // Two constructors' prototypes implementing each other: the walk ends.
    ScriptValue protoC = s.NewObject();
    ScriptValue protoD = s.NewObject();
    ScriptObject* c = protoC.ObjectValue();
    ScriptObject* d = protoD.ObjectValue();
    c->interfaces = static_cast<ScriptObject**>(PlayerMemory::Allocate(nullptr, nullptr, sizeof(ScriptObject*)));
    d->interfaces = static_cast<ScriptObject**>(PlayerMemory::Allocate(nullptr, nullptr, sizeof(ScriptObject*)));
    c->interfaces[0] = d;
    c->interfaceCount = 1;
    d->interfaces[0] = c;
    d->interfaceCount = 1;
    ScriptValue other = s.NewObject();
    other.ObjectValue()->SetProto(protoC, 0);
    EXPECT_EQ(s.core.InstanceOf(other, ctorB), 0);
    EXPECT_TRUE(s.core.abortScripts);
    s.core.abortScripts = false;
    // An interface that leads to the prototype answers 1.
    d->interfaces[0] = protoB.ObjectValue();
    EXPECT_EQ(s.core.InstanceOf(other, ctorB), 1);
    for (ScriptValue* v : {&ctorA, &ctorB, &protoA, &protoB, &instance, &protoC, &protoD, &other})
        v->Release();
}

void ValueOfThree(CorePlayer* core, ScriptObject*, int32_t, const ScriptValue*, ScriptValue* result, int32_t) {
    result->SetNumber(core, 3);
}
void ReturnThis(CorePlayer*, ScriptObject* self, int32_t, const ScriptValue*, ScriptValue* result, int32_t) {
    result->SetObject(self);
}
void ToStringName(CorePlayer* core, ScriptObject*, int32_t, const ScriptValue*, ScriptValue* result, int32_t) {
    result->SetText(core, "named");
}

TEST(ScriptLookup, ToPrimitiveByHintAndKind) {
    ScriptCore s;
    ScriptValue o = s.NewObject();
    ScriptValue valueOf = s.Function(ValueOfThree);
    ScriptValue toString = s.Function(ToStringName);
    s.Set(o.ObjectValue(), "valueOf", valueOf);
    s.Set(o.ObjectValue(), "toString", toString);
    struct Row {
        int32_t hint;
        uint8_t kind;
        const char* text;
    };
    const Row rows[] = {{CorePlayer::kHintNumber, 0, "3"},
                        {CorePlayer::kHintString, 0, "named"},
                        {CorePlayer::kHintDefault, 0, "3"},
                        {CorePlayer::kHintDefault, ScriptObject::kKindDate, "named"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        o.ObjectValue()->kind = row.kind;
        ScriptValue out{};
        EXPECT_TRUE(s.core.ToPrimitive(o, &out, row.hint));
        EXPECT_EQ(s.String(out), row.text);
        out.Release();
    }
    o.ObjectValue()->kind = 0;
    EXPECT_EQ(s.String(o), "named");
    // A method giving an object fails the conversion.
    ScriptValue plain = s.NewObject();
    ScriptValue self = s.Function(ReturnThis);
    s.Set(plain.ObjectValue(), "valueOf", self);
    ScriptValue out{};
    EXPECT_FALSE(s.core.ToPrimitive(plain, &out, CorePlayer::kHintNumber));
    EXPECT_TRUE(std::isnan(ToNumberValue(&s.core, plain)));
    out.Release();
    self.Release();
    for (ScriptValue* v : {&o, &valueOf, &toString, &plain})
        v->Release();
}

TEST(ScriptMembers, NativePropertiesInstallOncePerSealedPrototype) {
    ScriptCore s;
    ScriptValue proto = s.NewObject();
    ScriptValue o = s.NewObject();
    o.ObjectValue()->SetProto(proto, 0);
    EXPECT_EQ(o.ObjectValue()->AddNativeProperties("alpha\0beta\0", FortyTwoGetter, 10, true), 1);
    EXPECT_NE(proto.ObjectValue()->FindMemberByText("alpha"), nullptr);
    EXPECT_EQ(proto.ObjectValue()->FindMemberByText("beta")->property->setter.ObjectValue()->extension->nativeIndex, 13);
    EXPECT_EQ(o.ObjectValue()->AddNativeProperties("gamma\0", FortyTwoGetter, 10, true), 0);
    EXPECT_EQ(s.Get(o.ObjectValue(), "beta"), "42");
    ScriptValue other = s.NewObject();
    ScriptValue otherProto = s.NewObject();
    other.ObjectValue()->SetProto(otherProto, 0);
    EXPECT_EQ(other.ObjectValue()->RegisterNativeMethods("push pop shift", FortyTwoGetter, 4), 1);
    EXPECT_EQ(otherProto.ObjectValue()->FindMemberByText("shift")->value.ObjectValue()->extension->nativeIndex, 6);
    EXPECT_EQ(other.ObjectValue()->RegisterNativeMethods("again", FortyTwoGetter, 4), 0);
    for (ScriptValue* v : {&proto, &o, &other, &otherProto})
        v->Release();
}

} // namespace
