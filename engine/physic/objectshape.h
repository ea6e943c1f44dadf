#pragma once
// An engine shape object: a kit shape that the object holds one reference on.

#include "engine/object/managedobject.h"

namespace PhysKit {
class Shape;
}

class ObjectShape : public ManagedObject {
    KV_REFLECTED_CLASS(ObjectShape)

public:
    ObjectShape() = default;
    ObjectShape(const ObjectShape& other);
    ObjectShape& operator=(const ObjectShape&) = delete;
    ~ObjectShape() override;

    const PhysKit::Shape* GetKitShape() const { return m_kitShape; }
    // Takes a reference on the new shape and drops the one on the old.
    void SetKitShape(const PhysKit::Shape* shape);

private:
    const PhysKit::Shape* m_kitShape = nullptr;
};
