#pragma once
// Serializer filters installed by the whole-object loads and saves: one that
// keeps every link out of the link queue, and one whose three answers are set
// when it is made.

#include "engine/serialization/serializerfilter.h"

#include <cstdint>

class NoLinksFilter : public SerializerFilter {
public:
    bool ShouldSkipPointerLink(const SerializerObjectState&, ObjectID) override { return true; }
    bool ShouldSkipReferenceLink(const SerializerObjectState&, ObjectID) override { return true; }
};

class OptionFilter : public SerializerFilter {
public:
    OptionFilter(bool skipPointers, bool skipReferences, bool filterProperties)
        : m_skipPointers(skipPointers ? 1 : 0),
          m_skipReferences(skipReferences ? 1 : 0),
          m_filterProperties(filterProperties ? 1 : 0) {}
    bool ShouldSkipPointerLink(const SerializerObjectState&, ObjectID) override { return m_skipPointers != 0; }
    bool ShouldSkipReferenceLink(const SerializerObjectState&, ObjectID) override { return m_skipReferences != 0; }
    bool ShouldFilterProperties(const SerializerObjectState&) override { return m_filterProperties != 0; }

private:
    uint8_t m_skipPointers;
    uint8_t m_skipReferences;
    uint8_t m_filterProperties;
};
