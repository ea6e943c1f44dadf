#include "aitestworld.h"

#include "ai/guidancetargetsource.h"
#include "engine/object/classfactory.h"
#include "engine/world/entity.h"
#include "engine/world/spawnrequest.h"
#include "engine/world/spawnsource.h"
#include "system/ai/guidancetargetprovider.h"
#include "system/ai/spawnsourcelistener.h"
#include "system/math/matrix44.h"
#include "system/math/vector4.h"

namespace {

class SilentListener : public SpawnSourceListener {};

class RecordingListener : public SpawnSourceListener {
public:
    RecordingListener(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}
    void OnRequestAdded(SpawnSource*, SpawnRequest*) override { m_log->push_back(m_name + ":added"); }
    void OnRequestAddedSecondary(SpawnSource*, SpawnRequest*) override { m_log->push_back(m_name + ":secondary"); }
    void OnRequestRemoved(SpawnSource* source, SpawnRequest* request) override {
        // Told before the request leaves the lists.
        const bool listed = source->GetRequests().Contains(request) || source->GetSecondaryRequests().Contains(request);
        m_log->push_back(m_name + (listed ? ":removing" : ":gone"));
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST(SpawnSourceListener, SourcesTellTheirListenersInListOrder) {
    std::vector<std::string> log;
    SpawnSource source;
    SilentListener silent;
    RecordingListener a("a", &log), b("b", &log);
    EXPECT_TRUE(source.AddListener(&a));
    EXPECT_TRUE(source.AddListener(&silent));
    EXPECT_TRUE(source.AddListener(&b));
    EXPECT_FALSE(source.AddListener(&a));
    SpawnRequest request(nullptr);

    source.AddRequest(&request);
    source.AddSecondaryRequest(&request);
    source.RemoveRequest(&request);
    EXPECT_EQ(log, (std::vector<std::string>{"a:added", "b:added", "a:secondary", "b:secondary", "a:removing",
                                             "b:removing"}));
    EXPECT_EQ(source.GetRequests().GetSize(), 0u);
    EXPECT_EQ(source.GetSecondaryRequests().GetSize(), 0u);

    EXPECT_TRUE(source.RemoveListener(&a));
    log.clear();
    source.AddRequest(&request);
    EXPECT_EQ(log, (std::vector<std::string>{"b:added"}));
}

TEST(GuidanceTargetProvider, BaseAnswersZeroAndTheSourceEntityPosition) {
    GuidanceTargetProvider provider;
    EXPECT_EQ(provider.GetSource(), nullptr);
    const int32_t arguments[][2] = {{0, 0}, {7, -1}, {-5, 123}};
    for (const auto& a : arguments) {
        int32_t out = 99;
        EXPECT_EQ(provider.QueryValue(&out, float(a[0]) * 0.5f, a[1]), &out);
        EXPECT_EQ(out, 0);
    }
    zefVector4 position = zefVector4::Set(5, 5, 5, 5);
    EXPECT_EQ(provider.GetPosition(&position), &position);
    EXPECT_EQ(position.x, 0.0f);

    Entity entity;
    zefMatrix44 matrix = *zefMatrix44::Identity();
    matrix.SetTranslation(zefVector4::Set(4.0f, -1.0f, 2.5f, 1.0f));
    entity.SetWorldMatrix(matrix);
    GuidanceTargetSource source;
    source.entity = &entity;
    provider.SetSource(&source);
    provider.Update(0);
    EXPECT_EQ(provider.GetSource(), &source);
    EXPECT_EQ(provider.GetPosition(&position), &position);
    EXPECT_EQ(position.x, 4.0f);
    EXPECT_EQ(position.y, -1.0f);
    EXPECT_EQ(position.z, 2.5f);
    EXPECT_EQ(position.w, 0.0f);
}

} // namespace
