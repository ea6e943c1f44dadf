#pragma once
// Shared steps of operator node classes: every node lists its pins in member
// order (Pins(), a tuple of references), and loading, copying and detaching walk
// that list. Also the property-table shorthands of the node classes.

#include "engine/fastload/binarystream.h"
#include "engine/logic/linkable.h"
#include "engine/logic/operator.h"
#include "engine/object/classdescriptor.h"
#include "engine/object/classfactory.h"
#include "engine/object/propertydescriptor.h"
#include "system/math/crc32.h"

#include <cstddef>
#include <tuple>
#include <utility>

// Pins are listed by member name inside the class body.
#define KV_NODE_PINS(...)                                                \
    auto Pins() { return std::tie(__VA_ARGS__); }                        \
    auto Pins() const { return std::tie(__VA_ARGS__); }

namespace LogicNode {

// Property flags of an embedded pin.
inline constexpr uint32_t kPinFlags = 0x02000001u;

template <typename Node>
Node* CloneTarget(const Node* self, Object* destination) {
    if (destination)
        return static_cast<Node*>(destination);
    (void)self;
    return static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
}

template <typename Node>
bool LoadPins(Node* node, BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    return std::apply([stream](auto&... pin) { return (... && stream->ReadObject(&pin, kPinFlags)); }, node->Pins());
}

template <typename SourceTuple, typename TargetTuple, size_t... I>
void ClonePinsAt(const SourceTuple& source, TargetTuple& target, std::index_sequence<I...>) {
    (std::get<I>(source).Clone(&std::get<I>(target)), ...);
}

template <typename Node>
void ClonePins(const Node* source, Node* target) {
    auto from = source->Pins();
    auto to = target->Pins();
    ClonePinsAt(from, to, std::make_index_sequence<std::tuple_size_v<decltype(from)>>());
}

template <typename Node>
void DetachPins(Node* node) {
    std::apply([](auto&... pin) { (pin.Detach(), ...); }, node->Pins());
}

// Sets every output's owner to the node.
template <typename Node>
void OwnPins(Node* node) {
    std::apply(
        [node](auto&... pin) {
            auto own = [node](auto& p) {
                if constexpr (std::is_base_of_v<LinkableOutput, std::decay_t<decltype(p)>>)
                    p.SetOwner(node);
            };
            (own(pin), ...);
        },
        node->Pins());
}

constexpr ClassDescriptor WithLoader(ClassDescriptor d, ClassDescriptor::LoadBinaryFunction load) {
    d.loadBinary = load;
    return d;
}

} // namespace LogicNode

// One embedded pin property: (Class, Member).
#define KV_PIN_PROPERTY(Class, Member)                                                                         \
    {LogicNode::kPinFlags, ::Crc32::HashStringConst(#Member), decltype(Class::Member)::kClassID,              \
     PropertyDescriptor::MakeTypeWord(kTypeObject), PropertyDescriptor::MakeLocation(offsetof(Class, Member)), \
     nullptr, nullptr, 0},

// One plain saved member: (Class, Member, type code).
#define KV_FIELD_PROPERTY(Class, Member, type)                                                  \
    {PropertyDescriptor::kSaved, ::Crc32::HashStringConst(#Member), 0,                         \
     PropertyDescriptor::MakeTypeWord(type), PropertyDescriptor::MakeLocation(offsetof(Class, Member)), \
     nullptr, nullptr, 0},

#define KV_FE_1(M, C, x) M(C, x)
#define KV_FE_2(M, C, x, ...) M(C, x) KV_FE_1(M, C, __VA_ARGS__)
#define KV_FE_3(M, C, x, ...) M(C, x) KV_FE_2(M, C, __VA_ARGS__)
#define KV_FE_4(M, C, x, ...) M(C, x) KV_FE_3(M, C, __VA_ARGS__)
#define KV_FE_5(M, C, x, ...) M(C, x) KV_FE_4(M, C, __VA_ARGS__)
#define KV_FE_6(M, C, x, ...) M(C, x) KV_FE_5(M, C, __VA_ARGS__)
#define KV_FE_7(M, C, x, ...) M(C, x) KV_FE_6(M, C, __VA_ARGS__)
#define KV_FE_8(M, C, x, ...) M(C, x) KV_FE_7(M, C, __VA_ARGS__)
#define KV_FE_PICK(_1, _2, _3, _4, _5, _6, _7, _8, N, ...) KV_FE_##N
// M(C, x) for every x.
#define KV_FOR_EACH(M, C, ...) KV_FE_PICK(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1)(M, C, __VA_ARGS__)
#define KV_COUNT_ARGS(...) KV_COUNT_PICK(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define KV_COUNT_PICK(_1, _2, _3, _4, _5, _6, _7, _8, N, ...) N

#define KV_PIN_DECL(C, p) KV_PIN_DECL_I p
#define KV_PIN_DECL_I(T, N) T N;
#define KV_PIN_TIE(C, p) KV_PIN_TIE_I p
#define KV_PIN_TIE_I(T, N) std::tie(N),
#define KV_PIN_PROP(C, p) KV_PIN_PROP_I(C, KV_PIN_SECOND p)
#define KV_PIN_PROP_I(C, N) KV_PIN_PROPERTY(C, N)
#define KV_PIN_SECOND(T, N) N

// A node whose only members are its pins, each given as (PinClass, Name) in
// member order.
#define KV_PIN_NODE(Name, id, ...)                                                           \
    class Name : public Operator {                                                           \
        KV_REFLECTED_CLASS_ID(Name, id)                                                      \
                                                                                             \
    public:                                                                                  \
        static PropertyDescriptor s_properties[KV_COUNT_ARGS(__VA_ARGS__)];                  \
        Name() { LogicNode::OwnPins(this); }                                                 \
        void LoadBinary(BinaryReadStream* stream) override {                                 \
            Operator::LoadBinary(stream);                                                    \
            LogicNode::LoadPins(this, stream);                                               \
        }                                                                                    \
        Object* Clone(Object* destination) const override {                                  \
            Name* copy = LogicNode::CloneTarget(this, destination);                          \
            if (!copy)                                                                       \
                return nullptr;                                                              \
            ManagedObject::Clone(copy);                                                      \
            LogicNode::ClonePins(this, copy);                                                \
            return copy;                                                                     \
        }                                                                                    \
        void Detach() override {                                                             \
            LogicNode::DetachPins(this);                                                     \
            ManagedObject::Detach();                                                         \
        }                                                                                    \
        KV_FOR_EACH(KV_PIN_DECL, Name, __VA_ARGS__)                                          \
        auto Pins() { return std::tuple_cat(KV_FOR_EACH(KV_PIN_TIE, Name, __VA_ARGS__) std::tuple<>()); } \
        auto Pins() const { return std::tuple_cat(KV_FOR_EACH(KV_PIN_TIE, Name, __VA_ARGS__) std::tuple<>()); } \
    };

// Its descriptor, property table and registration, in the class's source file.
#define KV_PIN_NODE_DEFINE(Name, ...)                                                        \
    PropertyDescriptor Name::s_properties[KV_COUNT_ARGS(__VA_ARGS__)] = {                    \
        KV_FOR_EACH(KV_PIN_PROP, Name, __VA_ARGS__)};                                        \
    constinit ClassDescriptor Name::s_classDescriptor = Engine::DescribeClass<Name>(         \
        #Name, Operator::kClassID, 0, Name::s_properties, KV_COUNT_ARGS(__VA_ARGS__));       \
    void Name::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace LogicNode {

// The operations every concrete node shares, over its family base: the base's
// fields, then the pins in stored order (Pins()), then the node's own trailing
// fields (LoadTail / CopyTail of Self).
template <typename Self, typename Base>
class Node : public Base {
public:
    void LoadBinary(BinaryReadStream* stream) override {
        Base::LoadBinary(stream);
        if (stream->Failed() || !LoadPins(static_cast<Self*>(this), stream))
            return;
        static_cast<Self*>(this)->LoadTail(static_cast<BinaryStream*>(stream));
    }
    Object* Clone(Object* destination) const override {
        Self* copy = CloneTarget(static_cast<const Self*>(this), destination);
        if (!copy)
            return nullptr;
        Base::Clone(copy);
        static_cast<const Self*>(this)->CopyTail(copy);
        ClonePins(static_cast<const Self*>(this), copy);
        return copy;
    }
    void Detach() override {
        DetachPins(static_cast<Self*>(this));
        Base::Detach();
    }

protected:
    void LoadTail(BinaryStream*) {}
    void CopyTail(Self*) const {}
};

// Reads a fixed-size value only when the whole of it is there.
template <typename T>
bool ReadField(BinaryStream* stream, T* field) {
    T value{};
    if (!stream->ReadValue(value))
        return false;
    *field = value;
    return true;
}

} // namespace LogicNode
