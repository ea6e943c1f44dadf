#include "engine/archive/archivetypes.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

namespace {

constexpr EnumValue kBigFileDataTypesValues[] = {
    {"BigFileDataType_Default", 0, Crc32::HashStringConst("BigFileDataType_Default")},
    {"BigFileDataType_Fastload", 1, Crc32::HashStringConst("BigFileDataType_Fastload")},
    {"BigFileDataType_FastloadIncremental", 2, Crc32::HashStringConst("BigFileDataType_FastloadIncremental")},
};
constexpr EnumDescriptor kBigFileDataTypesEnum = {kBigFileDataTypesValues, 3, Crc32::HashStringConst("BigFileDataTypes"), "BigFileDataTypes"};

constexpr EnumValue kDataStreamingPriorityValues[] = {
    {"DataStreaming_NormalPriority", 0, Crc32::HashStringConst("DataStreaming_NormalPriority")},
    {"DataStreaming_HighPriority", 1, Crc32::HashStringConst("DataStreaming_HighPriority")},
    {"DataStreaming_NumberOfPriorities", 2, Crc32::HashStringConst("DataStreaming_NumberOfPriorities")},
};
constexpr EnumDescriptor kDataStreamingPriorityEnum = {kDataStreamingPriorityValues, 3, Crc32::HashStringConst("DataStreamingPriority"), "DataStreamingPriority"};

constexpr EnumValue kFileInfoPieceValues[] = {
    {"FileInfoPiece_None", 0, Crc32::HashStringConst("FileInfoPiece_None")},
    {"FileInfoPiece_Revision", 1, Crc32::HashStringConst("FileInfoPiece_Revision")},
    {"FileInfoPiece_ProductionStatus", 2, Crc32::HashStringConst("FileInfoPiece_ProductionStatus")},
    {"FileInfoPiece_FullPath", 4, Crc32::HashStringConst("FileInfoPiece_FullPath")},
    {"FileInfoPiece_All", 16777215, Crc32::HashStringConst("FileInfoPiece_All")},
};
constexpr EnumDescriptor kFileInfoPieceEnum = {kFileInfoPieceValues, 5, Crc32::HashStringConst("FileInfoPiece"), "FileInfoPiece"};

constexpr EnumValue kProductionStatusValues[] = {
    {"Unassigned", 0, Crc32::HashStringConst("Unassigned")},
    {"Reworking", 1, Crc32::HashStringConst("Reworking")},
    {"Approved", 2, Crc32::HashStringConst("Approved")},
    {"NeedApproval", 3, Crc32::HashStringConst("NeedApproval")},
    {"Locked", 4, Crc32::HashStringConst("Locked")},
};
constexpr EnumDescriptor kProductionStatusEnum = {kProductionStatusValues, 5, Crc32::HashStringConst("ProductionStatus"), "ProductionStatus"};

} // namespace

namespace ArchiveTypes {
const EnumDescriptor* GetBigFileDataTypesEnum() { return &kBigFileDataTypesEnum; }
const EnumDescriptor* GetDataStreamingPriorityEnum() { return &kDataStreamingPriorityEnum; }
const EnumDescriptor* GetFileInfoPieceEnum() { return &kFileInfoPieceEnum; }
const EnumDescriptor* GetProductionStatusEnum() { return &kProductionStatusEnum; }
} // namespace ArchiveTypes

constinit ClassDescriptor ContentElement::s_classDescriptor = Engine::DescribeClass<ContentElement>("ContentElement", ManagedObject::kClassID);
void ContentElement::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor ContentPackage::s_classDescriptor = Engine::DescribeClass<ContentPackage>("ContentPackage", ManagedObject::kClassID);
void ContentPackage::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DataAccessErrors::s_classDescriptor = Engine::DescribeClass<DataAccessErrors>("DataAccessErrors", Object::kClassID);
void DataAccessErrors::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DataAccessParams::s_classDescriptor = Engine::DescribeClass<DataAccessParams>("DataAccessParams", Object::kClassID);
void DataAccessParams::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DataLayer::s_classDescriptor = Engine::DescribeClass<DataLayer>("DataLayer", ManagedObject::kClassID);
void DataLayer::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DataLayerFilterTable::s_classDescriptor = Engine::DescribeClass<DataLayerFilterTable>("DataLayerFilterTable", Object::kClassID);
void DataLayerFilterTable::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DataLayerGroup::s_classDescriptor = Engine::DescribeClass<DataLayerGroup>("DataLayerGroup", ManagedObject::kClassID);
void DataLayerGroup::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor MetaComment::s_classDescriptor = Engine::DescribeClass<MetaComment>("MetaComment", MetaDataItem::kClassID);
void MetaComment::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor MetaKeywords::s_classDescriptor = Engine::DescribeClass<MetaKeywords>("MetaKeywords", MetaDataItem::kClassID);
void MetaKeywords::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor MetaProductionStatus::s_classDescriptor = Engine::DescribeClass<MetaProductionStatus>("MetaProductionStatus", MetaDataItem::kClassID);
void MetaProductionStatus::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor ObjectDataBase::s_classDescriptor = Engine::DescribeClass<ObjectDataBase>("ObjectDataBase", Object::kClassID);
void ObjectDataBase::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor ProgressEvent::s_classDescriptor = Engine::DescribeClass<ProgressEvent>("ProgressEvent", Object::kClassID);
void ProgressEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor SearchTableDefinition::s_classDescriptor = Engine::DescribeClass<SearchTableDefinition>("SearchTableDefinition", Object::kClassID);
void SearchTableDefinition::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor SearchTables::s_classDescriptor = Engine::DescribeClass<SearchTables>("SearchTables", ManagedObject::kClassID);
void SearchTables::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor StreamingDataEvent::s_classDescriptor = Engine::DescribeClass<StreamingDataEvent>("StreamingDataEvent", DrevikEvent::kClassID);
void StreamingDataEvent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor BigFileInfo::s_classDescriptor = Engine::DescribeValueClass<BigFileInfo>("BigFileInfo");
void BigFileInfo::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor BigFileStatistics::s_classDescriptor = Engine::DescribeValueClass<BigFileStatistics>("BigFileStatistics");
void BigFileStatistics::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DataLayerAction::s_classDescriptor = Engine::DescribeValueClass<DataLayerAction>("DataLayerAction");
void DataLayerAction::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DataLayerFilter::s_classDescriptor = Engine::DescribeValueClass<DataLayerFilter>("DataLayerFilter");
void DataLayerFilter::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor DirectoryInfo::s_classDescriptor = Engine::DescribeValueClass<DirectoryInfo>("DirectoryInfo");
void DirectoryInfo::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor FileInfo::s_classDescriptor = Engine::DescribeValueClass<FileInfo>("FileInfo");
void FileInfo::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor ObjectDependencies::s_classDescriptor = Engine::DescribeValueClass<ObjectDependencies>("ObjectDependencies");
void ObjectDependencies::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor ObjectDependencyInfo::s_classDescriptor = Engine::DescribeValueClass<ObjectDependencyInfo>("ObjectDependencyInfo");
void ObjectDependencyInfo::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
constinit ClassDescriptor SearchPropertyColumn::s_classDescriptor = Engine::DescribeValueClass<SearchPropertyColumn>("SearchPropertyColumn");
void SearchPropertyColumn::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }
