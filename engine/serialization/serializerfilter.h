#pragma once
// A reference-counted filter a save or load can give the tagged serializer: it
// may veto links, filter an object's properties and watch objects pass.

#include <cstdint>

using ObjectID = uint32_t;
struct SerializerObjectState;

class SerializerFilter {
public:
    SerializerFilter() = default;
    SerializerFilter(const SerializerFilter&) = delete;
    SerializerFilter& operator=(const SerializerFilter&) = delete;
    virtual ~SerializerFilter() = default;
    // Called when the last reference goes.
    virtual void Release() { delete this; }
    virtual bool ShouldSkipPointerLink(const SerializerObjectState&, ObjectID) { return false; }
    virtual bool ShouldSkipReferenceLink(const SerializerObjectState&, ObjectID) { return false; }
    virtual bool ShouldFilterProperties(const SerializerObjectState&) { return false; }
    virtual void BeforeObject(const SerializerObjectState&) {}
    virtual void AfterObject(const SerializerObjectState&) {}
    virtual void OnQueued(ObjectID) {}

    void AddReference() { ++m_references; }
    void DropReference() {
        if (--m_references == 0)
            Release();
    }

private:
    int32_t m_references = 0;
};
