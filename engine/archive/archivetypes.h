#pragma once
// The archive, data-access, data-layer, content, meta-data, search and streaming
// types that the system registers at start-up. What exists so far is each type's
// reflected identity (name, class id, base); their members and behaviour come
// with the archive and content code.

#include "app/drevikevent.h"
#include "engine/object/managedobject.h"
#include "engine/object/metadataitem.h"
#include "engine/object/object.h"

#include <cstdint>

struct EnumDescriptor;

enum DataStreamingPriority : int32_t {
    DataStreaming_NormalPriority = 0,
    DataStreaming_HighPriority = 1,
    DataStreaming_NumberOfPriorities = 2,
};

enum BigFileDataTypes : int32_t {
    BigFileDataType_Default = 0,
    BigFileDataType_Fastload = 1,
    BigFileDataType_FastloadIncremental = 2,
};

enum FileInfoPiece : int32_t {
    FileInfoPiece_None = 0,
    FileInfoPiece_Revision = 1,
    FileInfoPiece_ProductionStatus = 2,
    FileInfoPiece_FullPath = 4,
    FileInfoPiece_All = 0xFFFFFF,
};

enum ProductionStatus : int32_t { Unassigned = 0, Reworking = 1, Approved = 2, NeedApproval = 3, Locked = 4 };

namespace ArchiveTypes {
const EnumDescriptor* GetBigFileDataTypesEnum();
const EnumDescriptor* GetDataStreamingPriorityEnum();
const EnumDescriptor* GetFileInfoPieceEnum();
const EnumDescriptor* GetProductionStatusEnum();
} // namespace ArchiveTypes

// A reflected class with no members of its own yet.
#define KV_ARCHIVE_TYPE(Name, Base)    \
    class Name : public Base {         \
        KV_REFLECTED_CLASS(Name)       \
                                       \
    public:                            \
        Name() = default;              \
    };

// A plain reflected structure (no base) with no members yet.
#define KV_ARCHIVE_VALUE_TYPE(Name) \
    struct Name {                   \
        KV_VALUE_CLASS(Name)        \
    };

KV_ARCHIVE_VALUE_TYPE(BigFileInfo)
KV_ARCHIVE_VALUE_TYPE(BigFileStatistics)
KV_ARCHIVE_TYPE(ContentElement, ManagedObject)
KV_ARCHIVE_TYPE(ContentPackage, ManagedObject)
KV_ARCHIVE_TYPE(DataAccessErrors, Object)
KV_ARCHIVE_TYPE(DataAccessParams, Object)
KV_ARCHIVE_TYPE(DataLayer, ManagedObject)
KV_ARCHIVE_VALUE_TYPE(DataLayerAction)
KV_ARCHIVE_VALUE_TYPE(DataLayerFilter)
KV_ARCHIVE_TYPE(DataLayerFilterTable, Object)
KV_ARCHIVE_TYPE(DataLayerGroup, ManagedObject)
KV_ARCHIVE_VALUE_TYPE(DirectoryInfo)
KV_ARCHIVE_VALUE_TYPE(FileInfo)
KV_ARCHIVE_TYPE(MetaComment, MetaDataItem)
KV_ARCHIVE_TYPE(MetaKeywords, MetaDataItem)
KV_ARCHIVE_TYPE(MetaProductionStatus, MetaDataItem)
KV_ARCHIVE_TYPE(ObjectDataBase, Object)
KV_ARCHIVE_VALUE_TYPE(ObjectDependencies)
KV_ARCHIVE_VALUE_TYPE(ObjectDependencyInfo)
KV_ARCHIVE_TYPE(ProgressEvent, Object)
KV_ARCHIVE_VALUE_TYPE(SearchPropertyColumn)
KV_ARCHIVE_TYPE(SearchTableDefinition, Object)
KV_ARCHIVE_TYPE(SearchTables, ManagedObject)
KV_ARCHIVE_TYPE(StreamingDataEvent, DrevikEvent)

#undef KV_ARCHIVE_TYPE
#undef KV_ARCHIVE_VALUE_TYPE
