#include "engine/object/metadataitem.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"

static_assert(MetaDataItem::kClassID == 0x6aba355eu);

constinit ClassDescriptor MetaDataItem::s_classDescriptor =
    Engine::DescribeClass<MetaDataItem>("MetaDataItem", Object::kClassID);

void MetaDataItem::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* MetaDataItem::Clone(Object* destination) const {
    MetaDataItem* copy = destination ? new (destination) MetaDataItem()
                                     : static_cast<MetaDataItem*>(Engine::CreateInstance<MetaDataItem>(0, nullptr));
    if (copy)
        Engine::Initializer::RecordPointer(this, copy);
    return copy;
}
