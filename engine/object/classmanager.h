#pragma once
// The registry of reflected classes and enums. Filled on the start-up thread by
// explicit registration lists (Object and the core types first, parent before
// child), then validated once: bases resolved, the class tree numbered for
// constant-time kind tests, version tables built. Lookups take no lock; they
// are safe because nothing changes after validation.

#include "engine/object/classdescriptor.h"
#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class Object;

class ClassManager {
public:
    struct ClassPair {
        ClassID id;
        ClassDescriptor* descriptor;
    };

    // The one registry; null before Create and after Destroy.
    static ClassManager* Get() { return s_instance; }
    static ClassManager* Create();
    static void Destroy();

    // Start-up step: opens and closes its profiling scope.
    static void Init();

    static ClassDescriptor* RegisterClass(ClassDescriptor* descriptor);
    static const EnumDescriptor* RegisterEnum(const EnumDescriptor* descriptor, bool list);
    static void AddClassAlias(ClassID existing, ClassID alias);
    static void AddEnumAlias(uint32_t existing, uint32_t alias);

    static ClassDescriptor* FindClass(ClassID id);
    static ClassDescriptor* FindClassByAlias(ClassID id);
    static const EnumDescriptor* FindEnum(uint32_t id);
    static const EnumDescriptor* FindEnumAlias(uint32_t id);
    static const EnumDescriptor* FindEnumInClass(const ClassDescriptor* descriptor, uint32_t id);
    static void GetDerivedClassIDs(const ClassDescriptor* descriptor, bool includeAbstract, SmallArray<ClassID>* out);
    // Calls the registered factory with id 0; null for an unregistered id or an abstract class.
    static Object* CreateObject(ClassID id, void* memory);

    // The validation pass; the last step of class registration.
    static void Validate();
    bool IsValidated() const { return m_validated != 0; }
    // Frees the version tables and empties every map.
    static void Shutdown();

    uint32_t GetClassCount() const { return m_classes.GetSize(); }
    const SmallArray<ClassPair>& GetClassMap() const { return m_classes; }
    const SmallArray<const EnumDescriptor*>& GetEnumList() const { return m_enumList; }

    ClassManager();
    ~ClassManager();
    ClassManager(const ClassManager&) = delete;
    ClassManager& operator=(const ClassManager&) = delete;

    // The enum and enum-alias hash maps (kept out of this header).
    struct EnumMaps;

private:
    static ClassDescriptor* Find(const SmallArray<ClassPair>& map, ClassID id);
    static void Insert(SmallArray<ClassPair>& map, ClassID id, ClassDescriptor* descriptor);
    void NumberClass(ClassDescriptor* descriptor, SmallArray<ClassPair>& pending);
    void ResolveBase(ClassDescriptor* descriptor);
    void BuildVersionTable(ClassDescriptor* descriptor);
    void SetEnum(uint32_t id, const EnumDescriptor* descriptor);

    static ClassManager* s_instance;

    SmallArray<ClassPair> m_aliases;
    SmallArray<ClassPair> m_classes;
    SmallArray<const EnumDescriptor*> m_enumList;
    EnumMaps* m_enumMaps;
    uint8_t m_validated = 0;
};

namespace Engine::Init::ClassManager {
// The validation pass, run once after every registration list.
void Validate();
} // namespace Engine::Init::ClassManager

namespace Engine {
// The CRC-32 of the text; 0 for null.
uint32_t StringToID(const char* text);
} // namespace Engine
