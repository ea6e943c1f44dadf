#include "aitestworld.h"

#include "engine/world/specspawning.h"
#include "engine/world/world.h"
#include "system/ai/crowdspawnrequest.h"

namespace {

class CrowdSpawnRequestTest : public AiTestWorld {
protected:
    void SetUp() override {
        AiTestWorld::SetUp();
        specSettings.key = 11;
        actorSettings.key = 22;
        world = std::make_unique<World>();
        world->GetSpawnSettings().Add(&specSettings);
        world->GetSpawnSettings().Add(&actorSettings);
    }
    void TearDown() override {
        world.reset();
        AiTestWorld::TearDown();
    }
    std::vector<std::string> log;
    RecordingRequester requester{"r", &log};
    SpawnSettings specSettings;
    SpawnSettings actorSettings;
    std::unique_ptr<World> world;
};

enum class Params { None, Other, Acquisition, DerivedAcquisition };

TEST_F(CrowdSpawnRequestTest, ValidityTable) {
    struct Case {
        const char* name;
        bool requester;
        bool specification;
        uint32_t specKey;
        Params params;
        bool actor;
        uint32_t actorKey;
        bool valid;
    };
    const Case cases[] = {
        {"specification with key", true, true, 11, Params::None, false, 0, true},
        {"specification with key, other params", true, true, 11, Params::Other, false, 0, true},
        {"specification with key, acquisition params", true, true, 11, Params::Acquisition, true, 22, true},
        {"no key, acquired actor with key", true, true, 0, Params::Acquisition, true, 22, true},
        {"no key, derived acquisition params", true, true, 0, Params::DerivedAcquisition, true, 22, true},
        {"no key, acquired actor without key", true, true, 0, Params::Acquisition, true, 0, false},
        {"no key, no acquired actor", true, true, 0, Params::Acquisition, false, 0, false},
        {"no key, other params", true, true, 0, Params::Other, false, 0, false},
        {"no key, no params", true, true, 0, Params::None, false, 0, false},
        {"no requester", false, true, 11, Params::None, false, 0, false},
        {"no requester, acquisition params", false, true, 0, Params::Acquisition, true, 22, false},
        {"no requester, key and acquisition params", false, true, 11, Params::Acquisition, true, 22, false},
        {"no specification", true, false, 0, Params::None, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpawningSpecification specification, actor;
        specification.SetSpawnSettingsKey(c.specKey);
        actor.SetSpawnSettingsKey(c.actorKey);
        TestAcquisitionParams acquisition;
        TestDerivedAcquisitionParams derived;
        SpawnNPCParams other;
        switch (c.params) {
        case Params::None:
            break;
        case Params::Other:
            specification.SetResolvedParams(&other);
            break;
        case Params::Acquisition:
            specification.SetResolvedParams(&acquisition);
            break;
        case Params::DerivedAcquisition:
            specification.SetResolvedParams(&derived);
            break;
        }
        acquisition.SetAcquiredActor(c.actor ? &actor : nullptr);
        derived.SetAcquiredActor(c.actor ? &actor : nullptr);

        CrowdSpawnRequest request(world.get());
        if (c.requester)
            request.SetRequester(&requester);
        if (c.specification)
            request.SetSpecification(&specification);
        EXPECT_EQ(request.IsValid(), c.valid);
    }
}

TEST_F(CrowdSpawnRequestTest, DoneRequestSpeaksOfTheAcquiredActor) {
    SpawningSpecification specification, actor;
    specification.SetSpawnSettingsKey(11);
    actor.SetSpawnSettingsKey(22);
    TestDerivedAcquisitionParams params;
    params.SetAcquiredActor(&actor);
    specification.SetResolvedParams(&params);
    CrowdSpawnRequest request(world.get());
    request.SetRequester(&requester);
    request.SetSpecification(&specification);
    specification.SetOwnerRequest(&request);

    EXPECT_EQ(request.GetProgress(), 0);
    EXPECT_EQ(request.GetTarget(), &specification);
    EXPECT_EQ(request.GetSpawnSettings(), &specSettings);
    request.SetProgress(3);
    EXPECT_FALSE(params.IsAcquired());
    EXPECT_EQ(actor.GetOwnerRequest(), nullptr);

    request.SetProgress(CrowdSpawnRequest::kProgressDone);
    EXPECT_TRUE(params.IsAcquired());
    EXPECT_EQ(request.GetTarget(), &actor);
    EXPECT_EQ(actor.GetOwnerRequest(), &request);
    EXPECT_EQ(request.GetSpawnSettings(), &actorSettings);
    EXPECT_EQ(SpawnRequest::GetTarget(&request), &specification);

    request.DetachTarget();
    EXPECT_EQ(specification.GetOwnerRequest(), nullptr);
    EXPECT_EQ(actor.GetOwnerRequest(), nullptr);
}

TEST_F(CrowdSpawnRequestTest, DoneWithoutAcquisitionParamsHasNoTargetAndLinksNothing) {
    SpawningSpecification specification;
    specification.SetSpawnSettingsKey(11);
    SpawnNPCParams other;
    specification.SetResolvedParams(&other);
    CrowdSpawnRequest request(world.get());
    request.SetRequester(&requester);
    request.SetSpecification(&specification);

    request.SetProgress(CrowdSpawnRequest::kProgressDone);
    EXPECT_EQ(request.GetTarget(), nullptr);
    EXPECT_EQ(specification.GetOwnerRequest(), nullptr);
    EXPECT_EQ(request.GetSpawnSettings(), nullptr);
}

TEST_F(CrowdSpawnRequestTest, DetachBeforeDoneClearsOnlyTheSpecification) {
    SpawningSpecification specification, actor;
    TestAcquisitionParams params;
    params.SetAcquiredActor(&actor);
    specification.SetResolvedParams(&params);
    CrowdSpawnRequest request(world.get());
    request.SetSpecification(&specification);
    specification.SetOwnerRequest(&request);
    actor.SetOwnerRequest(&request);

    request.DetachTarget();
    EXPECT_EQ(specification.GetOwnerRequest(), nullptr);
    EXPECT_EQ(actor.GetOwnerRequest(), &request);
}

TEST_F(CrowdSpawnRequestTest, SubmitRefusesARequestWithoutRequester) {
    SpawningSpecification specification, actor;
    actor.SetSpawnSettingsKey(22);
    TestAcquisitionParams params;
    params.SetAcquiredActor(&actor);
    specification.SetResolvedParams(&params);
    CrowdSpawnRequest request(world.get());
    request.SetSpecification(&specification);
    EXPECT_FALSE(request.Submit());
    EXPECT_EQ(request.GetState(), SpawnRequest::kNew);
    EXPECT_EQ(world->GetSpawningRegistry()->GetRequestManager()->GetPending().GetSize(), 0u);
}

} // namespace
