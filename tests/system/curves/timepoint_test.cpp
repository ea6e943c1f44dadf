#include "curvestest.h"

#include "engine/object/initializer.h"
#include "game/missions/clip.h"

#include <vector>

namespace {

using TimePoints = CurvesTest;

// Records the order in which time points reach it.
class RecordingClip : public Clip {
public:
    explicit RecordingClip(std::vector<int>* log, int tag) : m_log(log), m_tag(tag) {}
    void OnTimePointReached(TimePoint* timePoint) override {
        m_log->push_back(m_tag);
        Clip::OnTimePointReached(timePoint);
    }

private:
    std::vector<int>* m_log;
    int m_tag;
};

TEST_F(TimePoints, TriggerOnlyInsideTheHalfOpenInterval) {
    std::vector<int> log;
    TimePoint point;
    point.SetResolveTime(2.0f);
    RecordingClip clip(&log, 1);
    clip.SetStartTimePoint(&point);
    struct Case {
        float previous, current;
        bool notifies;
    } cases[] = {
        {1.5f, 2.0f, true}, {2.0f, 2.5f, false}, {2.5f, 1.5f, false}, {0.0f, 1.99f, false}, {1.0f, 3.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.current);
        log.clear();
        point.Trigger(c.previous, c.current, nullptr);
        EXPECT_EQ(log.size(), c.notifies ? 1u : 0u);
    }
    EXPECT_TRUE(clip.IsStarted());

    TimePoint lonely;
    lonely.SetResolveTime(1.0f);
    lonely.Trigger(0.0f, 2.0f, nullptr);  // no listeners, nothing happens
    clip.SetStartTimePoint(nullptr);
}

TEST_F(TimePoints, ListenersInRegistrationOrderWithoutDuplicates) {
    std::vector<int> log;
    TimePoint point;
    point.SetResolveTime(1.0f);
    RecordingClip first(&log, 1), second(&log, 2);
    second.SetEndTimePoint(&point);
    first.SetStartTimePoint(&point);
    point.AddListener(&second);
    point.AddListener(nullptr);
    ASSERT_EQ(point.GetListeningClips().GetSize(), 2u);
    point.Trigger(0.0f, 1.0f, nullptr);
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    EXPECT_FALSE(second.IsWaitingForEnd());
    EXPECT_TRUE(first.IsStarted());

    // A clip that never registered is not removed, nor anything else.
    RecordingClip stranger(&log, 3);
    point.RemoveListener(&stranger);
    EXPECT_EQ(point.GetListeningClips().GetSize(), 2u);
    first.SetStartTimePoint(nullptr);
    second.SetEndTimePoint(nullptr);
    EXPECT_EQ(point.GetListeningClips().GetSize(), 0u);
}

TEST_F(TimePoints, AClipReferringTwiceLeavesOnlyWithItsLastMember) {
    std::vector<int> log;
    TimePoint point;
    RecordingClip clip(&log, 1);
    clip.SetStartTimePoint(&point);
    clip.SetEndTimePoint(&point);
    ASSERT_EQ(point.GetListeningClips().GetSize(), 1u);
    point.RemoveListener(&clip);  // the clip answers 2
    EXPECT_EQ(point.GetListeningClips().GetSize(), 1u);
    point.ReleaseListeners();
    EXPECT_EQ(point.GetListeningClips().GetSize(), 0u);
    EXPECT_EQ(clip.GetStartTimePoint(), nullptr);
    EXPECT_EQ(clip.GetEndTimePoint(), nullptr);
}

TEST_F(TimePoints, ReleaseListenersEndsOnEntriesTheClipsDoNotRemove) {
    std::vector<int> log;
    RecordingClip listed(&log, 1), twice(&log, 2), normal(&log, 3);
    TimePoint point;
    normal.SetStartTimePoint(&point);
    // Loaded data: a clip listed although it does not refer to the point, a clip
    // listed twice, and a null entry.
    SmallArray<Clip*>& clips = point.GetListeningClipsForLoad();
    clips.PushBack(&listed);
    twice.SetEndTimePoint(&point);
    clips.PushBack(&twice);
    clips.PushBack(nullptr);
    ASSERT_EQ(clips.GetSize(), 5u);
    point.ReleaseListeners();
    EXPECT_EQ(point.GetListeningClips().GetSize(), 0u);
    EXPECT_EQ(normal.GetStartTimePoint(), nullptr);
    EXPECT_EQ(twice.GetEndTimePoint(), nullptr);
}

TEST_F(TimePoints, DestructionReleasesListeners) {
    std::vector<int> log;
    RecordingClip clip(&log, 1);
    {
        TimePoint point;
        clip.SetStartTimePoint(&point);
    }
    EXPECT_EQ(clip.GetStartTimePoint(), nullptr);
}

TEST_F(TimePoints, CloneKeepsTheTimeButNoListeners) {
    std::vector<int> log;
    TimePoint point;
    point.SetResolveTime(4.5f);
    RecordingClip clip(&log, 1);
    clip.SetStartTimePoint(&point);
    auto* copy = static_cast<TimePoint*>(point.Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetResolveTime(), 4.5f);
    EXPECT_EQ(copy->GetListeningClips().GetSize(), 0u);
    Object::Delete(copy);
    clip.SetStartTimePoint(nullptr);
}

} // namespace
