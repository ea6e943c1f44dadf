#include "curvestest.h"

#include "support/bytesource.h"

#include "camera/camerastate.h"
#include "engine/fastload/binarystream.h"
#include "engine/archive/dataloader.h"
#include "engine/object/initializer.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/objectmanager.h"
#include "game/missions/clip.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

class FastLoadCurves : public CurvesTest {
protected:
    void SetUp() override {
        CurvesTest::SetUp();
        LoadedObjectMap::Create();
    }
    void TearDown() override {
        LoadedObjectMap::Destroy();
        CurvesTest::TearDown();
    }
};

struct TrajectoryReader {
    explicit TrajectoryReader(const std::vector<uint8_t>& bytes) : source(bytes) {
        stream.Attach(&source, source.Size());
        stream.SetLoaderContext(&context);
    }
    // The post-load step of the loader: every registered initializer in table order.
    void RunInitializers() {
        for (SmallArray<InitializerEntry>& table : context.initializers.subTables)
            for (const InitializerEntry& entry : table)
                if (entry.mode == 0)
                    reinterpret_cast<::InitializerFunction>(entry.target)(entry.object);
    }
    ByteSource source;
    BinaryStream stream;
    DataLoader::Context context;
};

// The fast-load record of a point at (x, y, 0), turned by degrees about z.
Bytes PointRecord(float x, float y, float degrees, uint32_t linkedCount = 0) {
    const zefQuaternion q = AboutZ(degrees);
    zefMatrix44 m;
    zefQuaternion::ToMatrix(&m, q);
    m.row[3] = zefVector4::Set(x, y, 0, 1);
    Bytes b;
    b.u8(0);  // UseEntity
    Vec(b, x, y, 0, 0);
    Vec(b, q.x, q.y, q.z, q.w);
    Vec(b, 0, 0, 0, 0);
    Vec(b, 0, 0, 0, 0);
    b.raw(&m, sizeof(m));
    b.u8(0).u32(0);  // ReferenceEntity: not local, id 0
    b.u8(0);         // LockControlPointX
    b.u32(linkedCount);
    for (uint32_t i = 0; i < linkedCount; ++i)
        b.u8(0).u32(0x9000 + i);
    return b;
}

// An inline reference: tag, identity flag, id, class id, body.
Bytes InlinePoint(const Bytes& body, uint32_t id) {
    Bytes b;
    b.u8(BinaryStream::kTagInline).u8(0).u32(id).u32(TrajectoryPoint::kClassID).append(body);
    return b;
}

// Trajectory component: enabled byte, then the embedded trajectory by id and body.
Bytes ComponentRecord() {
    Bytes b;
    b.u8(1);       // enabled
    b.u32(0x610);  // id of the embedded trajectory
    b.u32(3);      // points
    b.append(InlinePoint(PointRecord(0, 0, 0), 0x601));
    b.append(InlinePoint(PointRecord(10, 0, 90, 2), 0x602));
    b.append(InlinePoint(PointRecord(10, 10, 180), 0x603));
    b.u32(CatmullRom).u8(0).u32(TrajectoryImpl::OIT_Quadratic);
    return b;
}

TEST_F(FastLoadCurves, LoadCloneEvaluateRoundTrip) {
    Engine::ThreadContext::SetVisibilityMask(~uintptr_t(0));
    const Bytes bytes = ComponentRecord();
    auto* loaded = static_cast<Trajectory*>(Engine::CreateInstance<Trajectory>(0, nullptr));
    {
        TrajectoryReader reader(bytes.data);
        ASSERT_TRUE(reader.stream.LoadBody(Trajectory::GetStaticClassDescriptor(), loaded));
        EXPECT_EQ(reader.stream.Remaining(), 0u);
        reader.RunInitializers();
    }
    EXPECT_TRUE(loaded->IsEnabled());
    const TrajectoryImpl& impl = loaded->GetTrajectoryImplementation();
    EXPECT_EQ(LoadedObjectMap::Get()->Find(0x610), &impl);
    ASSERT_EQ(impl.GetPointCount(), 3u);
    EXPECT_EQ(impl.GetTrajectoryBlendType(), CatmullRom);
    EXPECT_EQ(impl.GetOrientationInterpolationType(), TrajectoryImpl::OIT_Quadratic);
    EXPECT_FALSE(impl.GetCloseTrajectory());
    EXPECT_EQ(impl.GetPoint(1)->GetOwner(), &impl);
    EXPECT_EQ(impl.GetPoint(1)->GetLinkedPathPoints().GetSize(), 2u);
    EXPECT_EQ(impl.GetPoint(1)->GetLinkedPathPoints()[1].GetObjectID(), 0x9001u);
    EXPECT_EQ(impl.GetPoint(0)->GetLinkedPathPoints().GetCapacity(), 0u);  // no storage for none
    // The load ended in a rebuild: the curves can be sampled at once.
    EXPECT_EQ(impl.GetPositionCurve().GetSegmentCount(), 2u);
    EXPECT_NEAR(impl.GetLength(), 20.0f, 0.5f);

    ASSERT_TRUE(Engine::Initializer::PushContext(0, 0));
    auto* copy = static_cast<Trajectory*>(loaded->Clone(nullptr));
    Engine::Initializer::PopContext();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTrajectoryImplementation().GetPoint(1)->GetLinkedPathPoints().GetSize(), 0u);

    struct Key {
        float param;
        zefVector4 position;
        float degrees;
    } keys[] = {{0.0f, V(0, 0, 0), 0}, {0.5f, V(10, 0, 0), 90}, {1.0f, V(10, 10, 0), 180}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.param);
        for (Trajectory* t : {loaded, copy}) {
            zefVector4 position;
            zefQuaternion orientation;
            ASSERT_TRUE(t->Evaluate(&position, &orientation, k.param, nullptr));
            ExpectNear(position, k.position, 1e-3f);
            ExpectSameRotation(orientation, AboutZ(k.degrees), 1e-3f);
        }
    }
    for (float p = 0.0f; p <= 1.0f; p += 0.1f) {
        zefVector4 a, b;
        zefQuaternion qa, qb;
        loaded->Evaluate(&a, &qa, p, nullptr);
        copy->Evaluate(&b, &qb, p, nullptr);
        ExpectNear(a, b, 1e-6f);
        ExpectSameRotation(qa, qb, 1e-6f);
    }
    Object::Delete(copy);
    Object::Delete(loaded);
}

TEST_F(FastLoadCurves, LinkedPointsTakeTheirStorageFromTheLoadBlock) {
    Engine::LoadBlockAllocator block;
    ASSERT_TRUE(block.Init(0, 0, 0, 64, 0));
    const Bytes bytes = PointRecord(1, 2, 0, 2);
    auto* point = static_cast<TrajectoryPoint*>(Engine::CreateInstance<TrajectoryPoint>(0, nullptr));
    {
        TrajectoryReader reader(bytes.data);
        reader.stream.SetLoadBlock(&block);
        ASSERT_TRUE(reader.stream.LoadBody(TrajectoryPoint::GetStaticClassDescriptor(), point));
    }
    const SmallArray<Handle>& linked = point->GetLinkedPathPoints();
    ASSERT_EQ(linked.GetSize(), 2u);
    EXPECT_FALSE(linked.OwnsStorage());
    EXPECT_EQ(linked[0].GetObjectID(), 0x9000u);
    ExpectNear(point->GetStoredPosition(), V(1, 2, 0));
    Object::Delete(point);  // leaves the block's storage to the block
    EXPECT_TRUE(block.Release());
}

TEST_F(FastLoadCurves, TruncatedOrCorruptRecordsFailCleanly) {
    const Bytes bytes = ComponentRecord();
    for (size_t n = 0; n < bytes.data.size(); ++n) {
        SCOPED_TRACE(n);
        LoadedObjectMap::Get()->Clear();
        auto* component = static_cast<Trajectory*>(Engine::CreateInstance<Trajectory>(0, nullptr));
        TrajectoryReader reader(std::vector<uint8_t>(bytes.data.begin(), bytes.data.begin() + long(n)));
        EXPECT_FALSE(reader.stream.LoadBody(Trajectory::GetStaticClassDescriptor(), component));
        EXPECT_TRUE(reader.stream.Failed());
        Object::Delete(component);
    }
    // A point count beyond the bytes left, a negative one, an unknown tag.
    struct Corruption {
        const char* name;
        size_t offset;
        uint32_t value;
        bool word;
    } corruptions[] = {
        {"count beyond the data", 5, 1000, true},
        {"negative count", 5, 0x80000000u, true},
        {"unknown reference tag", 9, 0xEE, false},
    };
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.name);
        LoadedObjectMap::Get()->Clear();
        std::vector<uint8_t> data = bytes.data;
        if (c.word)
            std::memcpy(&data[c.offset], &c.value, 4);
        else
            data[c.offset] = uint8_t(c.value);
        auto* component = static_cast<Trajectory*>(Engine::CreateInstance<Trajectory>(0, nullptr));
        TrajectoryReader reader(data);
        EXPECT_FALSE(reader.stream.LoadBody(Trajectory::GetStaticClassDescriptor(), component));
        Object::Delete(component);
    }
}

TEST_F(FastLoadCurves, ALoadedTimePointNotifiesInStoredOrder) {
    auto* first = static_cast<Clip*>(ObjectManager::Get()->CreateObject(Clip::kClassID, 0x501, nullptr));
    auto* second = static_cast<Clip*>(ObjectManager::Get()->CreateObject(Clip::kClassID, 0x502, nullptr));
    Bytes b;
    b.u32(2).u8(BinaryStream::kTagByID).u32(0x502).u8(BinaryStream::kTagByID).u32(0x501).f32(2.0f);
    auto* point = static_cast<TimePoint*>(Engine::CreateInstance<TimePoint>(0, nullptr));
    {
        TrajectoryReader reader(b.data);
        ASSERT_TRUE(reader.stream.LoadBody(TimePoint::GetStaticClassDescriptor(), point));
        EXPECT_EQ(reader.stream.Remaining(), 0u);
    }
    EXPECT_EQ(point->GetResolveTime(), 2.0f);
    ASSERT_EQ(point->GetListeningClips().GetSize(), 2u);
    EXPECT_EQ(point->GetListeningClips()[0], second);
    EXPECT_EQ(point->GetListeningClips()[1], first);
    first->SetStartTimePoint(point);
    second->SetEndTimePoint(point);
    EXPECT_EQ(point->GetListeningClips().GetSize(), 2u);
    point->Trigger(1.0f, 2.0f, nullptr);
    EXPECT_TRUE(first->IsStarted());
    EXPECT_FALSE(second->IsWaitingForEnd());
    Object::Delete(point);
    EXPECT_EQ(first->GetStartTimePoint(), nullptr);
    Object::Delete(first);
    Object::Delete(second);

    // Listed clips that never refer to the point still leave on destruction.
    auto* third = static_cast<Clip*>(ObjectManager::Get()->CreateObject(Clip::kClassID, 0x503, nullptr));
    Bytes twice;
    twice.u32(2).u8(BinaryStream::kTagByID).u32(0x503).u8(BinaryStream::kTagByID).u32(0x503).f32(1.0f);
    point = static_cast<TimePoint*>(Engine::CreateInstance<TimePoint>(0, nullptr));
    TrajectoryReader reader(twice.data);
    ASSERT_TRUE(reader.stream.LoadBody(TimePoint::GetStaticClassDescriptor(), point));
    point->ReleaseListeners();
    EXPECT_EQ(point->GetListeningClips().GetSize(), 0u);
    Object::Delete(point);
    Object::Delete(third);
}

TEST_F(FastLoadCurves, ModifierRecord) {
    Bytes b;
    b.u8(0);                                              // Enabled
    b.u32(TrajectoryModifier::OT_OrientTowardsTarget);    // OrientationType
    b.u32(0x620).f32(7.5f);                               // TargetDampingMethod: id, DampingFactor
    b.f32(3.0f).u8(1).f32(0.25f);
    auto* modifier = static_cast<TrajectoryModifier*>(Engine::CreateInstance<TrajectoryModifier>(0, nullptr));
    {
        TrajectoryReader reader(b.data);
        ASSERT_TRUE(reader.stream.LoadBody(TrajectoryModifier::GetStaticClassDescriptor(), modifier));
        EXPECT_EQ(reader.stream.Remaining(), 0u);
        uint32_t registered = 0;
        for (const SmallArray<InitializerEntry>& table : reader.context.initializers.subTables)
            registered += table.GetSize();
        EXPECT_EQ(registered, 1u);
    }
    EXPECT_FALSE(modifier->IsEnabled());
    EXPECT_EQ(modifier->GetOrientationType(), TrajectoryModifier::OT_OrientTowardsTarget);
    EXPECT_EQ(modifier->GetTargetDampingMethod().GetDampingFactor(), 7.5f);
    EXPECT_EQ(modifier->GetOrientationPositionOffset(), 3.0f);
    EXPECT_TRUE(modifier->GetUsePointsUpVector());
    EXPECT_EQ(modifier->GetOrientationTargetBlend(), 0.25f);
    EXPECT_TRUE(modifier->NeedsReset());
    EXPECT_EQ(LoadedObjectMap::Get()->Find(0x620), &modifier->GetTargetDampingMethod());
    Object::Delete(modifier);

    TrackedObjectRemovedEvent event;
    Bytes id;
    id.u32(0x1234);
    TrajectoryReader reader(id.data);
    ASSERT_TRUE(reader.stream.LoadBody(TrackedObjectRemovedEvent::GetStaticClassDescriptor(), &event));
    EXPECT_EQ(event.GetObjectID(), 0x1234u);
}

} // namespace
