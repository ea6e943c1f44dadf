#include "eventtestsupport.h"

#include <thread>

namespace {

using Log = std::vector<std::tuple<int, int, int>>;

class ChannelTest : public EventTest {};

// Each case: what listener 1's handler does during the first broadcast; the
// receivers of the first and of the second broadcast (listener names in order).
struct MutationCase {
    const char* name;
    std::function<void(Channel*, Recorder*, Recorder*)> during;
    std::vector<int> first;
    std::vector<int> second;
};

TEST_F(ChannelTest, ChangesDuringABroadcastTakeEffectWhenItEnds) {
    const std::vector<MutationCase> cases = {
        {"leave self", [](Channel* c, Recorder* a, Recorder*) { LeaveChannel(a->listener, c); }, {1, 2}, {2}},
        {"leave other", [](Channel* c, Recorder*, Recorder* b) { LeaveChannel(b->listener, c); }, {1, 2}, {1}},
        {"join other", [](Channel* c, Recorder*, Recorder* b) { JoinChannel(b->listener, c); }, {1, 2}, {1, 2, 2}},
        {"join self twice", [](Channel* c, Recorder* a, Recorder*) { JoinChannel(a->listener, c); JoinChannel(a->listener, c); },
         {1, 2}, {1, 2, 1, 1}},
        {"two joins one leave", [](Channel* c, Recorder* a, Recorder* b) {
             JoinChannel(b->listener, c); JoinChannel(a->listener, c); LeaveChannel(a->listener, c); },
         {1, 2}, {2, 2, 1}},
        {"nested broadcast", [](Channel* c, Recorder* a, Recorder*) {
             LeaveChannel(a->listener, c);
             SeqEvent inner(9, 9);
             inner.SendToListeners(c); },  // the inner walk still sees the list it began with
         {1, 2}, {2}},
    };
    for (const MutationCase& test : cases) {
        SCOPED_TRACE(test.name);
        Log seen;
        Channel* channel = static_cast<Channel*>(Engine::CreateInstance<Channel>(0, nullptr));
        Recorder a(&seen, 1);
        Recorder b(&seen, 2);
        bool once = true;
        a.action = [&](SeqEvent* e) {
            if (once && e->source == 0) {
                once = false;
                test.during(channel, &a, &b);
            }
        };
        JoinChannel(a.listener, channel);
        JoinChannel(b.listener, channel);
        SeqEvent event(0, 1);
        event.SendToListeners(channel);
        EXPECT_FALSE(channel->IsBroadcasting());
        std::vector<int> first;
        for (auto& [who, source, seq] : seen)
            if (source == 0)
                first.push_back(who);
        EXPECT_EQ(first, test.first);
        seen.clear();
        SeqEvent next(0, 2);
        next.SendToListeners(channel);
        std::vector<int> second;
        for (auto& [who, source, seq] : seen)
            second.push_back(who);
        EXPECT_EQ(second, test.second);
        Object::Delete(channel);
    }
}

TEST_F(ChannelTest, DeadSubscribersAreSkippedAndLeavingUnjoinedDoesNothing) {
    Log seen;
    Channel* channel = EventChannels::GetAIChannel();
    auto* a = new Recorder(&seen, 1);
    Recorder b(&seen, 2);
    JoinChannel(a->listener, channel);
    JoinChannel(b.listener, channel);
    delete a;
    Recorder c(&seen, 3);
    LeaveChannel(c.listener, channel);
    SeqEvent event(0, 1);
    event.SendToListeners(channel);
    EXPECT_EQ(seen, (Log{{2, 0, 1}}));
    EXPECT_EQ(channel->GetSubscriberCount(), 2u);
}

TEST_F(ChannelTest, GlobalGettersMakeOneChannelUnderRacesAndAgainAfterRelease) {
    ChannelRegistry::Get()->ReleaseAll();
    std::vector<Channel*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { got[i] = EventChannels::GetMissionChannel(); });
    for (auto& t : threads)
        t.join();
    for (Channel* c : got)
        EXPECT_EQ(c, got[0]);
    ASSERT_NE(got[0], nullptr);
    EXPECT_NE(UIEventChannel::Get(), GameplayEventChannel::Get());

    Channel* gameplay = EventChannels::GetGameplayChannel();
    ChannelRegistry::Get()->ReleaseAll();
    // The gameplay channel is not in the registry: it lives until its own release.
    EXPECT_EQ(EventChannels::GetGameplayChannel(), gameplay);
    EventChannels::ReleaseGameplayChannel();
    EXPECT_NE(EventChannels::GetMissionChannel(), nullptr);
    EXPECT_NE(EventChannels::GetGameplayChannel(), nullptr);
    EventChannels::ReleaseGameplayChannel();
    EXPECT_NE(EventChannels::GetEngineChannel(), nullptr);
}

} // namespace
