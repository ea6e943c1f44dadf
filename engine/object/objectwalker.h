#pragma once
// Visits every object reachable from a root through reflected properties, each
// object at most once. Derived walkers implement OnValue and may override the
// array and revisit callbacks; the flag byte chooses which kinds of links are
// reported and which are followed.

#include "engine/object/propertytype.h"

#include <cstdint>

class ClassDescriptor;
class PropertyDescriptor;

class ObjectWalker {
public:
    // Reported kinds.
    static constexpr uint8_t kReportOwned = 0x01;     // embedded objects, owning pointers and references
    static constexpr uint8_t kReportLinks = 0x02;     // other pointers, handles, sloppy handles
    static constexpr uint8_t kReportReferences = 0x04; // references that do not own
    static constexpr uint8_t kReportValues = 0x08;    // plain values and plain array elements
    // Followed kinds.
    static constexpr uint8_t kFollowOwned = 0x10;
    static constexpr uint8_t kFollowLinks = 0x20;
    static constexpr uint8_t kFollowReferences = 0x40;
    static constexpr uint8_t kAllButValues = 0x77;
    static constexpr uint8_t kAll = 0x7f;

    ObjectWalker(bool skipPlainValues, bool forgetVisits)
        : m_flags(skipPlainValues ? kAllButValues : kAll), m_forgetVisits(forgetVisits ? 1 : 0) {}
    virtual ~ObjectWalker();
    ObjectWalker(const ObjectWalker&) = delete;
    ObjectWalker& operator=(const ObjectWalker&) = delete;

    // The root must be an Object (it is walked with its own class).
    virtual void Walk(void* root);
    virtual void WalkAs(void* object, ClassID classID);
    // index is -1 for a single value. True continues into the value.
    virtual bool OnValue(void* owner, void* value, const PropertyDescriptor* property, int32_t index) = 0;
    virtual void AfterValue(void* owner, void* value, const PropertyDescriptor* property, int32_t index);
    virtual void EndArray(void* owner, void* array, const PropertyDescriptor* property);
    // False skips the array (and EndArray is then not called).
    virtual bool BeginArray(void* owner, void* array, const PropertyDescriptor* property);
    virtual void OnAlreadyVisited(void* owner, void* value, const PropertyDescriptor* property, int32_t index);

    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    // With it clear, handles are not resolved: their values are the handle slots, never followed.
    void SetFollowHandles(bool follow) { m_followHandles = follow ? 1 : 0; }
    bool HasVisited(const void* object) const;
    void ForgetVisits();

private:
    void WalkObject(void* object, ClassID classID);
    void VisitProperty(void* owner, void* raw, const PropertyDescriptor* property);
    void VisitObjectValue(void* owner, void* slot, const PropertyDescriptor* property, int32_t index);
    bool MarkVisited(const void* object);

    void* m_visited = nullptr; // Judy1 set keyed by address
    uint8_t m_flags;
    uint8_t m_forgetVisits;
    uint8_t m_followHandles = 1;
};
