#include "engine/object/objecttestclasses.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmanager.h"
#include "engine/object/objectmodel.h"

#include <cstddef>

std::atomic<int32_t> Dog::s_live{0};
ObjectID Probe::s_lookupID = 0;
ManagedObject* Probe::s_foundDuringConstruction = nullptr;

namespace {

constexpr EnumValue kMoodValues[] = {
    {"Calm", 0, Crc32::HashStringConst("Calm")},
    {"Angry", 1, Crc32::HashStringConst("Angry")},
};
constexpr EnumValue kStandaloneValues[] = {{"One", 1, Crc32::HashStringConst("One")}};

PropertyDescriptor g_colorProperties[] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("r"), 0, PropertyDescriptor::MakeTypeWord(kTypeU8),
     PropertyDescriptor::MakeLocation(offsetof(Color, r)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("g"), 0, PropertyDescriptor::MakeTypeWord(kTypeU8),
     PropertyDescriptor::MakeLocation(offsetof(Color, g)), nullptr, nullptr, 0},
    // Two packed bits of the flag word (b and a are not reflected).
    {0, Crc32::HashStringConst("visible"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 3),
     PropertyDescriptor::MakeLocation(offsetof(Color, flags)) | (3u << 5), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("solid"), 0, PropertyDescriptor::MakeBitFieldTypeWord(kTypeBool, 1, 3),
     PropertyDescriptor::MakeLocation(offsetof(Color, flags)) | (4u << 5), nullptr, nullptr, 0},
    {PropertyDescriptor::kNoStorage | PropertyDescriptor::kFlagged, Crc32::HashStringConst("computed"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeS32), 0, nullptr, nullptr, 0},
};

PropertyDescriptor g_rectProperties[] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("x"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(Rect, x)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("w"), 0, PropertyDescriptor::MakeTypeWord(kTypeFloat),
     PropertyDescriptor::MakeLocation(offsetof(Rect, w)), nullptr, nullptr, 0},
};

} // namespace

constexpr EnumDescriptor kAnimalMood = {kMoodValues, 2, Crc32::HashStringConst("Animal::Mood"), "Animal::Mood"};
constexpr EnumDescriptor kStandaloneEnum = {kStandaloneValues, 1, Crc32::HashStringConst("Standalone"), "Standalone"};

constinit ClassDescriptor Animal::s_classDescriptor =
    Engine::DescribeClass<Animal>("Animal", ManagedObject::kClassID,
                                  ClassDescriptor::kAbstract | ClassDescriptor::kDataObject |
                                      ClassDescriptor::kGraphicData | ClassDescriptor::kNotificationEvent,
                                  nullptr, 0, &kAnimalMood, 1, 1);
constinit ClassDescriptor Dog::s_classDescriptor =
    Engine::DescribeClass<Dog>("Dog", Animal::kClassID, ClassDescriptor::kPathNoInstance, nullptr, 0, nullptr, 0, 2);
constinit ClassDescriptor Puppy::s_classDescriptor = Engine::DescribeClass<Puppy>("Puppy", Dog::kClassID);
constinit ClassDescriptor Cat::s_classDescriptor =
    Engine::DescribeClass<Cat>("Cat", Animal::kClassID, ClassDescriptor::kStopDataObject);
constinit ClassDescriptor Node::s_classDescriptor = Engine::DescribeClass<Node>("Node", ManagedObject::kClassID);
constinit ClassDescriptor Probe::s_classDescriptor = Engine::DescribeClass<Probe>("Probe", ManagedObject::kClassID);
constinit ClassDescriptor Color::s_classDescriptor =
    Engine::DescribeValueClass<Color>("Color", ClassDescriptor::kNoIdentity, g_colorProperties, 5);
constinit ClassDescriptor Rect::s_classDescriptor = Engine::DescribeValueClass<Rect>("Rect", 0, g_rectProperties, 2);

void Animal::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Dog::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Puppy::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Cat::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Node::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Probe::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Color::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
void Rect::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Probe::Probe() { s_foundDuringConstruction = ObjectManager::Get()->FindObject(s_lookupID); }

Object* Node::Clone(Object* destination) const {
    Node* copy = destination ? static_cast<Node*>(destination)
                             : static_cast<Node*>(Engine::CreateInstance<Node>(0, nullptr));
    ManagedObject::Clone(copy);
    copy->value = value;
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->peer), peer, false);
    Engine::Initializer::AssignHandle(&copy->handle, handle);
    Engine::Initializer::AssignReference(&copy->reference, reference);
    return copy;
}

void RegisterTestClasses() {
    Animal::RegisterClass();
    Dog::RegisterClass();
    Puppy::RegisterClass();
    Cat::RegisterClass();
    Node::RegisterClass();
    Probe::RegisterClass();
    Color::RegisterClass();
    Rect::RegisterClass();
    ClassManager::RegisterEnum(&kStandaloneEnum, true);
}

void StartTestObjectModel() {
    Engine::ObjectModel::StartUp();
    RegisterTestClasses();
    ClassManager::Validate();
}

void StopTestObjectModel() { Engine::ObjectModel::ShutDown(); }
