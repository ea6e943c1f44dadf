#include "aitestworld.h"

#include "kestle/memory/memallochelper.h"
#include "system/ai/spawnparamsfactory.h"

namespace {

// Counts calls and its own destruction, and forwards to a game creator.
template <typename Creator>
class CountingCreator : public Creator {
public:
    CountingCreator(int* calls, int* destroyed) : m_calls(calls), m_destroyed(destroyed) {}
    ~CountingCreator() override { ++*m_destroyed; }
    Object* Create(int32_t kind, SpawnParamsFactory* factory) override {
        ++*m_calls;
        EXPECT_EQ(factory, SpawnParamsFactory::Get());
        return Creator::Create(kind, factory);
    }

private:
    int* m_calls;
    int* m_destroyed;
};

class SpawnParamsFactoryTest : public AiTestWorld {
protected:
    void SetUp() override {
        AiTestWorld::SetUp();
        SpawnParamsFactory::Install(
            System::Memory::NewObject<CountingCreator<SpawnEntityParamsCreator>>(nullptr, &entityCalls, &destroyed),
            System::Memory::NewObject<CountingCreator<SpawnPositionParamsCreator>>(nullptr, &positionCalls,
                                                                                   &destroyed));
    }
    void TearDown() override {
        SpawnParamsFactory::Uninstall();
        AiTestWorld::TearDown();
    }
    int entityCalls = 0;
    int positionCalls = 0;
    int destroyed = 0;
};

TEST_F(SpawnParamsFactoryTest, FamilyAndKindTable) {
    struct Case {
        int32_t family;
        int32_t kind;
        ClassID expected;  // 0: null
        int32_t blobType;  // checked for blob parameters
        int entityCalls;
        int positionCalls;
    };
    const Case cases[] = {
        {1, 1, SpawnPositionStaticParams::kClassID, 0, 0, 1},
        {1, 2, SpawnPositionVolumeParams::kClassID, 0, 0, 1},
        {1, 3, SpawnPositionBlobParams::kClassID, 3, 0, 1},
        {1, 4, SpawnPositionBlobParams::kClassID, 4, 0, 1},
        {1, 0, 0, 0, 0, 1},
        {1, 5, 0, 0, 0, 1},
        {2, 1, SpawnPlayerParams::kClassID, 0, 1, 0},
        {2, 2, SpawnNPCParams::kClassID, 0, 1, 0},
        {2, 3, SpawnObjectParams::kClassID, 0, 1, 0},
        {2, 4, SpawnInventoryParams::kClassID, 0, 1, 0},
        {2, 7, 0, 0, 1, 0},
        {3, 0, SpawnAutonomousLogicParams::kClassID, 0, 0, 0},
        {3, 99, SpawnAutonomousLogicParams::kClassID, 0, 0, 0},
        {4, -1, SpawnReactionPackParams::kClassID, 0, 0, 0},
        {0, 1, 0, 0, 0, 0},
        {5, 1, 0, 0, 0, 0},
    };
    SpawnParamsFactory* factory = SpawnParamsFactory::Get();
    ASSERT_NE(factory, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family << " kind " << c.kind);
        entityCalls = positionCalls = 0;
        Object* object = factory->Create(c.family, c.kind);
        EXPECT_EQ(entityCalls, c.entityCalls);
        EXPECT_EQ(positionCalls, c.positionCalls);
        if (c.expected == 0) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), c.expected);
        if (c.blobType) {
            EXPECT_EQ(static_cast<SpawnPositionBlobParams*>(object)->GetType(), c.blobType);
        }
        System::Memory::DeleteObject(object);
    }
}

TEST_F(SpawnParamsFactoryTest, UninstallFreesBothCreatorsAndClearsThePointer) {
    SpawnParamsFactory::Uninstall();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(SpawnParamsFactory::Get(), nullptr);
    SpawnParamsFactory::Uninstall();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(SpawnParamsFactory::Get(), nullptr);
}

TEST_F(SpawnParamsFactoryTest, InstallingAgainReplacesTheFactoryAndFreesTheOldCreators) {
    SpawnParamsFactory::Install(System::Memory::NewObject<SpawnEntityParamsCreator>(nullptr),
                                System::Memory::NewObject<SpawnPositionParamsCreator>(nullptr));
    EXPECT_EQ(destroyed, 2);
    ASSERT_NE(SpawnParamsFactory::Get(), nullptr);
    Object* object = SpawnParamsFactory::Get()->Create(2, 2);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), SpawnNPCParams::kClassID);
    EXPECT_EQ(entityCalls, 0);
    System::Memory::DeleteObject(object);
}

} // namespace
