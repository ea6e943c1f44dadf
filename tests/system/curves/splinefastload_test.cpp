#include "curvetestworld.h"

#include "engine/fastload/binarystream.h"
#include "support/bytesource.h"
#include "engine/archive/dataloader.h"
#include "system/curves/splinecurve.h"
#include "system/curves/splinepath.h"

#include <memory>

namespace {

struct Reader {
    explicit Reader(const Bytes& bytes) : source(bytes.data) {
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
    }
    ByteSource source;
    BinaryStream stream;
    DataLoader::Context context;
};

// A curve of two points (the second with its incoming tangent set), times (0, 3), flag, factor 0.5, length 3.
Bytes CurveRecord() {
    Bytes b;
    b.u32(2);
    for (int i = 0; i < 2; ++i) {
        b.u32(0).u32(SplineCurvePoint::kClassID);
        Vec(b, float(i), 1, 2, 0);
        Vec(b, 0.5f, 0, 0, 0);
        Vec(b, 0, 0.5f, 0, 0);
        b.u8(i == 1 ? 1 : 0).u8(0);
    }
    b.u32(2).f32(0.0f).f32(3.0f);
    b.u8(1).f32(0.5f).f32(3.0f);
    return b;
}

// A path: enabled byte, two entries: an inline point with two samples, then a null.
Bytes PathRecord() {
    Bytes b;
    b.u8(1).u32(2);
    b.u8(BinaryStream::kTagInline).u32(0).u32(SplinePoint::kClassID);
    b.u8(1).f32(4).f32(5).f32(6);
    b.u32(0).u32(SplineTangentHandle::kClassID).f32(3).f32(5).f32(6);
    b.u32(0).u32(SplineTangentHandle::kClassID).f32(4).f32(6).f32(6);
    b.u32(2);
    Vec(b, 4, 5, 6, 0);
    Vec(b, 5, 5, 6, 0);
    b.u8(BinaryStream::kTagNull);
    return b;
}

using SplineFastLoad = CurveTestWorld;

} // namespace

TEST_F(SplineFastLoad, CurveLoadsWholeOrNotAtAll) {
    const Bytes record = CurveRecord();
    {
        SplineCurve curve;
        Reader reader(record);
        curve.LoadBinary(&reader.stream);
        ASSERT_FALSE(reader.stream.Failed());
        ASSERT_EQ(curve.GetPointCount(), 2u);
        EXPECT_EQ(curve.GetPoint(1).m_position.x, 1.0f);
        EXPECT_TRUE(curve.GetPoint(1).IsIncomingTangentSet());
        EXPECT_FALSE(curve.GetPoint(0).IsIncomingTangentSet());
        EXPECT_EQ(curve.GetPointTimes()[1], 3.0f);
        EXPECT_TRUE(curve.GetCurveFlag());
        EXPECT_EQ(curve.GetTangentFactor(), 0.5f);
        EXPECT_EQ(curve.GetLength(), 3.0f);
    }
    for (size_t cut = 0; cut < record.data.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes shorter;
        shorter.data.assign(record.data.begin(), record.data.begin() + long(cut));
        SplineCurve curve;
        curve.AddPoint(zefVector4::Set(9, 9, 9, 0));
        Reader reader(shorter);
        curve.LoadBinary(&reader.stream);
        EXPECT_TRUE(reader.stream.Failed());
        ASSERT_EQ(curve.GetPointCount(), 1u);
        EXPECT_EQ(curve.GetPoint(0).m_position.x, 9.0f);
        EXPECT_EQ(curve.GetLength(), 1.0f);
    }
    // A count the data cannot hold is refused before anything is allocated.
    Bytes huge;
    huge.u32(0x7FFFFFFF);
    SplineCurve curve;
    Reader reader(huge);
    curve.LoadBinary(&reader.stream);
    EXPECT_TRUE(reader.stream.Failed());
    EXPECT_EQ(curve.GetPointCount(), 0u);
}

TEST_F(SplineFastLoad, PathLoadsOwnedPointsAndRefusesForeignEntries) {
    {
        auto path = std::make_unique<SplinePath>();
        Reader reader(PathRecord());
        path->LoadBinary(&reader.stream);
        ASSERT_FALSE(reader.stream.Failed());
        ASSERT_EQ(path->GetPointCount(), 2u);
        EXPECT_EQ(path->GetPoint(1), nullptr);
        const SplinePoint* p = path->GetPoint(0);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->GetPointFlag());
        EXPECT_EQ(p->m_position, zefVector3::Set(4, 5, 6));
        EXPECT_EQ(p->m_incomingTangent.m_position, zefVector3::Set(3, 5, 6));
        EXPECT_EQ(p->m_outgoingTangent.m_position, zefVector3::Set(4, 6, 6));
        ASSERT_EQ(p->m_subPoints.GetSize(), 2u);
        EXPECT_EQ(p->m_subPoints[1].x, 5.0f);
    }
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes byID;
    byID.u8(1).u32(1).u8(BinaryStream::kTagByID).u32(0x1234);
    Bytes wrongClass;
    wrongClass.u8(1).u32(1).u8(BinaryStream::kTagInline).u32(0).u32(SplineTangentHandle::kClassID);
    Bytes negative;
    negative.u8(1).u32(0xFFFFFFFFu);
    Bytes hugeSamples = PathRecord();
    hugeSamples.data.resize(1 + 4 + 1 + 8 + 13 + 2 * 20); // up to the sample count
    hugeSamples.u32(0x10000000);
    const Case cases[] = {
        {"point by id", byID}, {"entry of another class", wrongClass}, {"negative count", negative},
        {"more samples than bytes", hugeSamples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = std::make_unique<SplinePath>();
        Reader reader(c.bytes);
        path->LoadBinary(&reader.stream);
        EXPECT_TRUE(reader.stream.Failed());
        for (uint32_t i = 0; i < path->GetPointCount(); ++i)
            if (const SplinePoint* p = path->GetPoint(i)) {
                EXPECT_EQ(p->m_subPoints.GetSize(), 0u);
            }
    }
}
