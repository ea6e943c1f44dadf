#pragma once
// A small hand-written class tree for the object-model tests:
//   Object - ManagedObject - Animal (abstract) - Dog - Puppy
//                                              - Cat
//                          - Node (clone tests)
//                          - Probe (records construction-time lookups)
// plus the value classes Color and Rect, and a standalone enum.

#include "engine/object/classdescriptor.h"
#include "engine/object/handle.h"
#include "engine/object/managedobject.h"

#include <atomic>
#include <cstdint>

class Animal : public ManagedObject {
    KV_REFLECTED_CLASS(Animal)
public:
    int32_t legs = 4;
};

class Dog : public Animal {
    KV_REFLECTED_CLASS(Dog)
public:
    static std::atomic<int32_t> s_live;
    Dog() { s_live.fetch_add(1); }
    ~Dog() override { s_live.fetch_sub(1); }
};

class Puppy : public Dog {
    KV_REFLECTED_CLASS(Puppy)
};

class Cat : public Animal {
    KV_REFLECTED_CLASS(Cat)
};

class Node : public ManagedObject {
    KV_REFLECTED_CLASS(Node)
public:
    Node* peer = nullptr;
    Handle handle;
    Reference reference;
    int32_t value = 0;
    Object* Clone(Object* destination) const override;
};

// Looks itself up by id while its constructor runs.
class Probe : public ManagedObject {
    KV_REFLECTED_CLASS(Probe)
public:
    static ObjectID s_lookupID;
    static ManagedObject* s_foundDuringConstruction;
    Probe();
};

struct Color {
    KV_VALUE_CLASS(Color)
public:
    uint8_t r = 0, g = 0, b = 0, a = 255;
    uint64_t flags = 0;
};

struct Rect {
    KV_VALUE_CLASS(Rect)
public:
    float x = 0, y = 0, w = 0, h = 0;
};

extern const EnumDescriptor kStandaloneEnum;
extern const EnumDescriptor kAnimalMood;

// The ordered registration list of the test tree: parents before children.
void RegisterTestClasses();
// Start-up of the object model with the test tree registered and validated.
void StartTestObjectModel();
void StopTestObjectModel();
