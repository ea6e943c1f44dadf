#include "support/bytesource.h"
#include "system/curves/pathdeformer.h"
#include "system/curves/splinecurve.h"
#include "system/curves/splinepath.h"

#include "kestle/file/binaryreadstream.h"
#include "kestle/file/serializationstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using MemorySource = ByteSource;

// Little-endian floats 1, 2, 3 ... as stored.
void PutFloats(std::vector<uint8_t>* bytes, float first, int count) {
    for (int i = 0; i < count; ++i) {
        const float f = first + float(i);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int b = 0; b < 4; ++b)
            bytes->push_back(uint8_t(bits >> (8 * b)));
    }
}

bool Load(ClassDescriptor::LoadBinaryFunction load, void* object, const std::vector<uint8_t>& bytes) {
    MemorySource source(bytes);
    BinaryReadStream stream;
    if (!stream.Attach(&source, uint32_t(bytes.size())))
        return false;
    load(object, &stream);
    return !stream.Failed();
}

} // namespace

// Each record's stored form, then every truncation of it: a short form fails and changes nothing.
TEST(SplineLoading, RecordsReadTheirStoredFieldsAndRefuseShortData) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::function<void(void*)> reset;
        ClassDescriptor::LoadBinaryFunction load;
        std::function<void(const void*)> check;
        std::function<bool(const void*)> untouched;
        void* object;
    };
    SplineTangentHandle handle;
    SplineIndex index;
    SplineCurvePoint curvePoint;
    PathDeformerPoints deformerPoint{};
    PathDeformerCommunicationZone zone{};

    std::vector<uint8_t> handleBytes;
    PutFloats(&handleBytes, 1.0f, 3);
    const std::vector<uint8_t> indexBytes = {0x07, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00};
    std::vector<uint8_t> curvePointBytes;
    PutFloats(&curvePointBytes, 1.0f, 12);
    curvePointBytes.push_back(0x03); // only bit 0 counts
    curvePointBytes.push_back(0x00);
    std::vector<uint8_t> deformerPointBytes;
    PutFloats(&deformerPointBytes, 1.0f, 9);
    std::vector<uint8_t> zoneBytes;
    PutFloats(&zoneBytes, 1.0f, 17);

    Case cases[] = {
        {"SplineTangentHandle", handleBytes, [](void* o) { *static_cast<SplineTangentHandle*>(o) = SplineTangentHandle(); },
         &SplineTangentHandle::LoadBinary,
         [](const void* o) { EXPECT_EQ(static_cast<const SplineTangentHandle*>(o)->m_position, zefVector3::Set(1, 2, 3)); },
         [](const void* o) { return static_cast<const SplineTangentHandle*>(o)->m_position == zefVector3::Set(0, 0, 0); },
         &handle},
        {"SplineIndex", indexBytes, [](void* o) { *static_cast<SplineIndex*>(o) = SplineIndex(); }, &SplineIndex::LoadBinary,
         [](const void* o) {
             EXPECT_EQ(static_cast<const SplineIndex*>(o)->m_point, 7u);
             EXPECT_EQ(static_cast<const SplineIndex*>(o)->m_subPoint, 0x102u);
         },
         [](const void* o) { return static_cast<const SplineIndex*>(o)->m_point == 0; }, &index},
        {"SplineCurvePoint", curvePointBytes,
         [](void* o) {
             SplineCurvePoint* p = static_cast<SplineCurvePoint*>(o);
             *p = SplineCurvePoint();
             p->m_position = zefVector4::Zero();
         },
         &SplineCurvePoint::LoadBinary,
         [](const void* o) {
             const SplineCurvePoint* p = static_cast<const SplineCurvePoint*>(o);
             EXPECT_EQ(p->m_position.x, 1.0f);
             EXPECT_EQ(p->m_incomingTangent.x, 5.0f);
             EXPECT_EQ(p->m_outgoingTangent.w, 12.0f);
             EXPECT_TRUE(p->IsIncomingTangentSet());
             EXPECT_FALSE(p->IsOutgoingTangentSet());
         },
         [](const void* o) {
             const SplineCurvePoint* p = static_cast<const SplineCurvePoint*>(o);
             return p->m_position.x == 0.0f && !p->IsIncomingTangentSet();
         },
         &curvePoint},
        {"PathDeformerPoints", deformerPointBytes, [](void* o) { *static_cast<PathDeformerPoints*>(o) = PathDeformerPoints{}; },
         &PathDeformerPoints::LoadBinary,
         [](const void* o) {
             const PathDeformerPoints* p = static_cast<const PathDeformerPoints*>(o);
             EXPECT_EQ(p->m_rotation.x, 1.0f);
             EXPECT_EQ(p->m_position.x, 5.0f);
             EXPECT_EQ(p->m_time, 9.0f);
         },
         [](const void* o) { return static_cast<const PathDeformerPoints*>(o)->m_rotation.x == 0.0f; }, &deformerPoint},
        {"PathDeformerCommunicationZone", zoneBytes,
         [](void* o) { *static_cast<PathDeformerCommunicationZone*>(o) = PathDeformerCommunicationZone{}; },
         &PathDeformerCommunicationZone::LoadBinary,
         [](const void* o) {
             const PathDeformerCommunicationZone* z = static_cast<const PathDeformerCommunicationZone*>(o);
             EXPECT_EQ(z->m_inputTime, 1.0f);
             EXPECT_EQ(z->m_inputPosition.x, 2.0f);
             EXPECT_EQ(z->m_inputOrientation.x, 6.0f);
             EXPECT_EQ(z->m_outputRotation.x, 10.0f);
             EXPECT_EQ(z->m_outputTransition.w, 17.0f);
         },
         [](const void* o) { return static_cast<const PathDeformerCommunicationZone*>(o)->m_inputTime == 0.0f; }, &zone},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reset(c.object);
        ASSERT_TRUE(Load(c.load, c.object, c.bytes));
        c.check(c.object);
        for (size_t cut = 0; cut < c.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            c.reset(c.object);
            const std::vector<uint8_t> shorter(c.bytes.begin(), c.bytes.begin() + long(cut));
            EXPECT_FALSE(Load(c.load, c.object, shorter));
            EXPECT_TRUE(c.untouched(c.object));
        }
    }
}
