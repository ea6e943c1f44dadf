#include "app/systemclasses.h"

#include "app/drevikevent.h"
#include "app/input/pad.h"
#include "engine/archive/archivetypes.h"
#include "engine/object/classmanager.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/genericobject.h"
#include "engine/object/managedobject.h"
#include "engine/object/metadataitem.h"
#include "engine/object/refcountedobject.h"
#include "engine/persistence/persistencemanager.h"
#include "engine/persistence/persistenceobject.h"
#include "engine/persistence/propertypath.h"
#include "engine/persistence/propertypathnode.h"
#include "engine/persistence/propertypathnodesolver.h"
#include "engine/statechart/statechart.h"
#include "engine/statechart/statechartdesc.h"
#include "engine/statechart/statechartmanager.h"
#include "engine/statechart/statechartsniffdata.h"
#include "engine/statechart/statechartstate.h"
#include "engine/statechart/statecharttesttypes.h"
#include "kestle/memory/profiler.h"

#include <iterator>

namespace {

constexpr EnumValue kDTModeValues[] = {
    {"DTMode_Fixed", 0, Crc32::HashStringConst("DTMode_Fixed")},
    {"DTMode_RealTimeWithFixedSteps", 1, Crc32::HashStringConst("DTMode_RealTimeWithFixedSteps")},
    {"DTMode_RealTime", 2, Crc32::HashStringConst("DTMode_RealTime")},
    {"DTMode_Damped", 3, Crc32::HashStringConst("DTMode_Damped")},
    {"DTMode_COUNT", 4, Crc32::HashStringConst("DTMode_COUNT")},
};
constexpr EnumDescriptor kDTModeEnum = {kDTModeValues, 5, Crc32::HashStringConst("DTMode"), "DTMode"};

#define KV_ENUM_VALUE(name, value) {#name, value, Crc32::HashStringConst(#name)}
constexpr EnumValue kLanguageValues[] = {
    KV_ENUM_VALUE(Language_None, 0),       KV_ENUM_VALUE(Language_English, 1),    KV_ENUM_VALUE(Language_French, 2),
    KV_ENUM_VALUE(Language_Spanish, 3),    KV_ENUM_VALUE(Language_Polish, 4),     KV_ENUM_VALUE(Language_German, 5),
    KV_ENUM_VALUE(Language_Chinese, 6),    KV_ENUM_VALUE(Language_Hungarian, 7),  KV_ENUM_VALUE(Language_Italian, 8),
    KV_ENUM_VALUE(Language_Japanese, 9),   KV_ENUM_VALUE(Language_Czech, 10),     KV_ENUM_VALUE(Language_Korean, 11),
    KV_ENUM_VALUE(Language_Russian, 12),   KV_ENUM_VALUE(Language_Dutch, 13),     KV_ENUM_VALUE(Language_Danish, 14),
    KV_ENUM_VALUE(Language_Norwegian, 15), KV_ENUM_VALUE(Language_Swedish, 16),   KV_ENUM_VALUE(Language_NbLanguages, 17),
};
constexpr EnumValue kPlatformValues[] = {
    KV_ENUM_VALUE(Platform_Xenon, 0), KV_ENUM_VALUE(Platform_PC, 1), KV_ENUM_VALUE(Platform_PC_DX10, 2),
    KV_ENUM_VALUE(Platform_PS3, 3),   KV_ENUM_VALUE(Platform_LRB, 4), KV_ENUM_VALUE(NbPlatforms, 5),
    KV_ENUM_VALUE(Platform_None, 6),
};
#undef KV_ENUM_VALUE
constexpr EnumDescriptor kLanguageEnum = {kLanguageValues, uint32_t(std::size(kLanguageValues)),
                                          Crc32::HashStringConst("Language"), "Language"};
constexpr EnumDescriptor kPlatformEnum = {kPlatformValues, uint32_t(std::size(kPlatformValues)),
                                          Crc32::HashStringConst("Platform"), "Platform"};

#define KV_CLASS(T) {#T, &T::RegisterClass, nullptr}
#define KV_ENUM(name, get) {name, nullptr, get}

constexpr SystemClasses::Entry kSystemClasses[] = {
    KV_CLASS(DrevikEvent),
    KV_CLASS(DrevikNameChangedEvent),
    KV_CLASS(DrevikPingEvent),
    KV_ENUM("BigFileDataTypes", &ArchiveTypes::GetBigFileDataTypesEnum),
    KV_CLASS(BigFileInfo),
    KV_CLASS(BigFileStatistics),
    KV_CLASS(ContentElement),
    KV_CLASS(ContentPackage),
    KV_ENUM("DTMode", &SystemClasses::GetDTModeEnum),
    KV_CLASS(DataAccessErrors),
    KV_CLASS(DataAccessParams),
    KV_CLASS(DataLayer),
    KV_CLASS(DataLayerAction),
    KV_CLASS(DataLayerFilter),
    KV_CLASS(DataLayerFilterTable),
    KV_CLASS(DataLayerGroup),
    KV_ENUM("DataStreamingPriority", &ArchiveTypes::GetDataStreamingPriorityEnum),
    KV_CLASS(DirectoryInfo),
    KV_CLASS(DynamicPropertiesSet),
    KV_CLASS(FileInfo),
    KV_ENUM("FileInfoPiece", &ArchiveTypes::GetFileInfoPieceEnum),
    KV_CLASS(GenericObject),
    KV_ENUM("Language", &SystemClasses::GetLanguageEnum),
    KV_CLASS(ManagedObject),
    KV_CLASS(MetaComment),
    KV_CLASS(MetaDataItem),
    KV_CLASS(MetaKeywords),
    KV_CLASS(MetaProductionStatus),
    KV_CLASS(ObjectDataBase),
    KV_CLASS(ObjectDependencies),
    KV_CLASS(ObjectDependencyInfo),
    KV_CLASS(Pad),
    KV_CLASS(PersistenceManager),
    KV_CLASS(PersistenceObject),
    KV_ENUM("Platform", &SystemClasses::GetPlatformEnum),
    KV_ENUM("ProductionStatus", &ArchiveTypes::GetProductionStatusEnum),
    KV_CLASS(ProgressEvent),
    KV_CLASS(PropertyPath),
    KV_CLASS(PropertyPathNode),
    KV_CLASS(PropertyPathNodeSolver),
    KV_CLASS(RefCountedObject),
    KV_CLASS(SearchPropertyColumn),
    KV_CLASS(SearchTableDefinition),
    KV_CLASS(SearchTables),
    KV_CLASS(Statechart),
    KV_CLASS(StatechartAction),
    KV_CLASS(StatechartCondition),
    KV_CLASS(StatechartDesc),
    KV_CLASS(StatechartFunction),
    KV_CLASS(StatechartManager),
    KV_CLASS(StatechartMethod),
    KV_CLASS(StatechartReaction),
    KV_CLASS(StatechartSniffData),
    KV_CLASS(StatechartState),
    KV_CLASS(StatechartStateDesc),
    KV_CLASS(StatechartStateMethod),
    KV_CLASS(StatechartTransition),
    KV_CLASS(StreamingDataEvent),
    KV_ENUM("TestStatecharMyEnum", &StatechartTestTypes::GetMyEnum),
    KV_CLASS(TestStatechart00Listener),
    KV_CLASS(TestStatechartContainer),
    KV_CLASS(TestStatechartEventBase),
    KV_CLASS(TestStatechartEventDerived),
    KV_CLASS(TestStatechartEventX),
    KV_CLASS(TestStatechartEventY),
    KV_CLASS(TestStatechartMoldedBaseClass),
    KV_CLASS(TestStatechartStruct),
    KV_CLASS(TextQueryResult),
};

#undef KV_CLASS
#undef KV_ENUM

static_assert(std::size(kSystemClasses) == 68);

} // namespace

namespace SystemClasses {

const Entry* GetEntries() { return kSystemClasses; }
size_t GetEntryCount() { return std::size(kSystemClasses); }
const EnumDescriptor* GetDTModeEnum() { return &kDTModeEnum; }
const EnumDescriptor* GetLanguageEnum() { return &kLanguageEnum; }
const EnumDescriptor* GetPlatformEnum() { return &kPlatformEnum; }

} // namespace SystemClasses

namespace Engine::Init {

void RegisterSystemClasses() {
    System::Profiler::Scope scope("::Engine::Init::RegisterSystemClasses");
    if (!::ClassManager::Get())
        return;
    for (const SystemClasses::Entry& entry : kSystemClasses) {
        if (entry.registerClass)
            entry.registerClass();
        else
            ::ClassManager::RegisterEnum(entry.getEnum(), true);
    }
}

} // namespace Engine::Init
