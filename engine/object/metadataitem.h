#pragma once
// The common base of editor metadata items, so that tools and loaders can treat
// every metadata class as one kind. Adds nothing to Object but its identity.

#include "engine/object/object.h"

class MetaDataItem : public Object {
    KV_REFLECTED_CLASS(MetaDataItem)

public:
    MetaDataItem() = default;
    Object* Clone(Object* destination) const override;
};
