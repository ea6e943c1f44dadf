#include "physicstestworld.h"

#include "engine/object/classfactory.h"
#include "engine/physic/objectshape.h"
#include "platform/physkit/convexshapes.h"
#include "platform/physkit/worldobject.h"
#include "system/math/lcgrandom.h"
#include "system/physics/breakimpactzone.h"

#include <cmath>

namespace {

// A seed whose next step has low 28 bits 0: the draw gives exactly 0.
constexpr uint32_t kSeedDrawingZero = 97914853u;

class BreakZone : public PhysicsTestWorld {
protected:
    void SetUp() override {
        PhysicsTestWorld::SetUp();
        w = std::make_unique<TestWorld>(PhysKit::SmallWorld::Backend::Scripted);
        log.lock = w->physics.GetLock();
        owner.SetWorldMatrix(TranslationMatrix(0, 0, 0));

        // The box: a wall contact on body 0 of its component, two constraints.
        box.m_bodies.resize(1);
        box.m_bodies[0].Mass = 3.0f;
        box.m_bodies[0].m_kitTransform.rows[3] = KitVec(2, 0, 0, 1);
        boxEntity.AddComponent(&box);
        boxEntity.AddComponent(&constraints);
        boxEntity.SetWorld(&w->world);
        constraints.AddConstraint(&first);
        constraints.AddConstraint(&second);
        // The character: a ground contact 0.5 from the owner.
        character.m_body.m_kitTransform.rows[3] = KitVec(0.5f, 0, 0, 1);
        characterEntity.AddComponent(&character);
        characterEntity.SetWorldMatrix(TranslationMatrix(0.5f, 0, 0));

        const PhysKit::WorldObject* boxBody = w->kit.AddBody(&shape, PhysKit::Transform::Identity(), &box,
                                                             PhysicComponent::kBodyIndexProperty, 0);
        const PhysKit::WorldObject* characterBody =
            w->kit.AddBody(&shape, PhysKit::Transform::Identity(), static_cast<Component*>(&character));
        w->Scripted()->AddPoint({KitVec(1.5f, 0, 0), KitVec(1, 0, 0, -0.1f),
                                 w->Scripted()->MakeChildBody(boxBody->GetCollidable(), &shape, 3)});
        w->Scripted()->AddPoint({KitVec(0.5f, 0, -0.5f), KitVec(0, 0, 1, -0.05f), characterBody->GetCollidable()});

        shapeObject = static_cast<ObjectShape*>(Engine::CreateInstance<ObjectShape>(0, nullptr));
        shapeObject->SetKitShape(&shape);
        zone = std::make_unique<BreakImpactZone>();
        zone->SetWorld(&w->world);
        zone->SetOwner(Handle(&owner));
        Reference target(shapeObject);
        zone->SetShapeTarget(target.GetContainer());
        zone->GetDetectionShape()->SetTransform(TranslationMatrix(0, 0, 1));
        Math::GetGlobalRandom()->SetSeed(1);
    }
    void TearDown() override {
        zone.reset();
        w.reset();
        PhysicsTestWorld::TearDown();
    }

    PhysKit::BoxShape shape{KitVec(1, 1, 1)};
    std::unique_ptr<TestWorld> w;
    EventLog log;
    Entity owner, boxEntity, characterEntity;
    RecordingPhysic box{&log};
    ConstraintComponent constraints;
    RecordingConstraint first{&log, "first"}, second{&log, "second"};
    RecordingCharacter character;
    ObjectShape* shapeObject = nullptr;
    std::unique_ptr<BreakImpactZone> zone;
};

TEST_F(BreakZone, ConstructionSetsLayerFlagsAndDefaults) {
    BreakImpactZone fresh;
    EXPECT_EQ(fresh.GetDetectionShape()->GetFilter()->GetLayer(), 20u);
    EXPECT_EQ(fresh.GetDetectionShape()->GetFlags() & 0x0C, 0x04);
    EXPECT_EQ(fresh.GetWorld(), nullptr);
    EXPECT_EQ(fresh.m_impactChance, 1.0f);
    EXPECT_EQ(fresh.m_impactMagnitude, 1.0f);
    EXPECT_EQ(fresh.m_damageKind, 1);
    EXPECT_TRUE(fresh.GetOwner().IsNull());

    // The shape target holds a binding, the owner a reference in both places.
    EXPECT_EQ(zone->GetDetectionShape()->GetOwnedHandle().Get(), shapeObject);
    EXPECT_EQ(zone->GetDetectionShape()->GetOwnedHandle().GetContainer()->GetBindingCount(), 1u);
    EXPECT_EQ(zone->GetOwner().GetContainer(), zone->GetDetectionShape()->GetOwnerHandle().GetContainer());
    EXPECT_EQ(zone->GetOwner().GetContainer()->referenceCount.load(), 2);
}

TEST_F(BreakZone, ImpactsBreakConstraintsUnderTheWriteLockAndCharactersReact) {
    zone->m_impactMagnitude = 7.0f;
    zone->m_damageKind = 4;
    zone->Apply(true, 0);

    // Constraints break first, in list order, under the write lock; then the impact.
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].what, "break first");
    EXPECT_EQ(log.events[1].what, "break second");
    EXPECT_EQ(log.events[2].what, "impact");
    EXPECT_LT(log.events[0].lockState, 0);
    EXPECT_LT(log.events[1].lockState, 0);
    EXPECT_EQ(log.events[2].lockState, 0);
    EXPECT_EQ(w->physics.GetLock()->State(), 0);
    EXPECT_EQ(first.m_world, &w->world);

    ASSERT_EQ(box.m_impacts.size(), 1u);
    const ImpactRecord& impact = box.m_impacts[0];
    EXPECT_EQ(impact.position.x, 2.0f);
    // Towards the volume's centre (0, 0, 1).
    EXPECT_EQ(impact.direction.x, -2.0f);
    EXPECT_EQ(impact.direction.z, 1.0f);
    EXPECT_EQ(impact.direction.w, 0.0f);
    EXPECT_EQ(impact.magnitude, 7.0f);
    EXPECT_EQ(impact.mass, 3.0f);
    EXPECT_EQ(impact.damageKind, 4);
    EXPECT_EQ(impact.packedKey, 3u);
    EXPECT_TRUE(impact.entity.IsNull());

    // The ground contact gives the character no impact, but it reacts: pushed from
    // 0.5 to 2.0 from the owner.
    EXPECT_TRUE(character.m_impacts.empty());
    EXPECT_EQ(character.GetPending().flags, CharacterController::kPositionPending);
    EXPECT_EQ(character.GetPending().mode, 0);
    EXPECT_NEAR(character.GetPending().position.x, 2.0f, 1e-6f);
}

TEST_F(BreakZone, ChanceReactFlagAndProcessedEntities) {
    struct Case {
        const char* what;
        float chance;
        uint32_t seed;
        bool react;
        bool processBox, processCharacter;
        size_t impacts;
        bool reacted;
    };
    const Case cases[] = {
        {"chance 0 misses a draw above 0", 0.0f, 1, true, false, false, 0, true},
        {"chance 0 still passes a draw of exactly 0", 0.0f, kSeedDrawingZero, true, false, false, 1, true},
        {"no react flag: impacts only", 1.0f, 1, false, false, false, 1, false},
        {"processed box: no impact", 1.0f, 1, true, true, false, 0, true},
        {"processed character: no reaction", 1.0f, 1, true, false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BreakImpactZone z;
        z.SetWorld(&w->world);
        z.SetOwner(Handle(&owner));
        z.SetShapeTarget(zone->GetDetectionShape()->GetOwnedHandle().GetContainer());
        z.m_impactChance = c.chance;
        Math::GetGlobalRandom()->SetSeed(c.seed);
        box.m_impacts.clear();
        character.GetPendingRw()->flags = 0;
        for (auto [on, entity] : {std::pair{c.processBox, &boxEntity}, std::pair{c.processCharacter, &characterEntity}})
            if (on) {
                Handle h(entity);
                HandleValue::AddReference(h.GetContainer()); // the reference that comes with the call
                const int32_t before = h.GetContainer()->referenceCount.load();
                z.AddProcessedEntity(h.GetContainer());
                EXPECT_EQ(h.GetContainer()->referenceCount.load(), before);
            }
        z.Apply(c.react, 0);
        EXPECT_EQ(box.m_impacts.size(), c.impacts);
        EXPECT_EQ(character.GetPending().flags != 0, c.reacted);
    }
}

TEST_F(BreakZone, NoWorldOrNoShapeMeansNoQuery) {
    BreakImpactZone noWorld;
    noWorld.SetShapeTarget(zone->GetDetectionShape()->GetOwnedHandle().GetContainer());
    noWorld.Apply(true, 0);
    BreakImpactZone noShape;
    noShape.SetWorld(&w->world);
    noShape.Apply(true, 0);
    EXPECT_EQ(w->kit.GetWorld()->GetQueryCount(), 0u);
    EXPECT_TRUE(box.m_impacts.empty());
    EXPECT_EQ(character.GetPending().flags, 0);
}

TEST_F(BreakZone, BodyIndexWithoutBodySkipsOnlyTheImpact) {
    // The character's contact turns into a wall contact on a body index it lacks.
    w->Scripted()->ClearScript();
    PhysKit::WorldObject* body = w->kit.AddBody(&shape, PhysKit::Transform::Identity(),
                                                static_cast<Component*>(&character),
                                                PhysicComponent::kBodyIndexProperty, 1);
    w->Scripted()->AddPoint({KitVec(0.5f, 0, 0), KitVec(1, 0, 0, -0.05f), body->GetCollidable()});
    zone->Apply(true, 0);
    EXPECT_TRUE(character.m_impacts.empty());
    EXPECT_NE(character.GetPending().flags, 0);
}

TEST_F(BreakZone, PushEntityOutDistances) {
    struct Case {
        float d;
        bool moved;
        float targetDistance;
    };
    // The owner stands at (1, 1, 0); entities lie along (0.6, 0.8, 0) from it.
    owner.SetWorldMatrix(TranslationMatrix(1, 1, 0));
    const Case cases[] = {
        {0.5f, true, 2.0f}, {2.4f, true, 0.1f}, {2.5f, false, 0}, {3.0f, false, 0},
        {0.0f, false, 0}, // no direction at the owner's own place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        Entity entity;
        RecordingCharacter controller;
        entity.AddComponent(&controller);
        entity.SetWorldMatrix(TranslationMatrix(1 + 0.6f * c.d, 1 + 0.8f * c.d, 0));
        zone->PushEntityOut(&entity);
        const CharacterController::PendingRecord& pending = controller.GetPending();
        EXPECT_EQ(pending.flags != 0, c.moved);
        if (c.moved) {
            EXPECT_NEAR(pending.position.x, 1 + 0.6f * c.targetDistance, 1e-5f);
            EXPECT_NEAR(pending.position.y, 1 + 0.8f * c.targetDistance, 1e-5f);
            EXPECT_FALSE(std::isnan(pending.position.z));
        }
    }

    // No controller: nothing to move, nothing breaks. No owner: nothing happens.
    Entity plain;
    plain.SetWorldMatrix(TranslationMatrix(1.5f, 1, 0));
    zone->PushEntityOut(&plain);
    BreakImpactZone ownerless;
    Entity entity;
    RecordingCharacter controller;
    entity.AddComponent(&controller);
    ownerless.PushEntityOut(&entity);
    EXPECT_EQ(controller.GetPending().flags, 0);
}

TEST_F(BreakZone, EntityTypesThatReact) {
    struct Case {
        uint32_t mainType, subType;
        bool pushed;
    };
    const Case cases[] = {{2, 6, true}, {2, 3, false}, {2, 0, false}, {1, 3, true}, {0, 0, true}, {7, 31, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mainType << "/" << c.subType);
        Entity entity;
        RecordingCharacter controller;
        entity.AddComponent(&controller);
        entity.SetDescriptor(EntityDescriptor(EntityDescriptor::Make(c.mainType, c.subType)));
        entity.SetWorldMatrix(TranslationMatrix(1, 0, 0));
        zone->OnEntityInside(&entity, 5);
        EXPECT_EQ(controller.GetPending().flags != 0, c.pushed);
    }
}

// A derived zone takes the reaction over.
TEST_F(BreakZone, DerivedZoneOverridesTheReaction) {
    struct CountingZone : BreakImpactZone {
        void OnEntityInside(Entity* entity, int32_t value) override {
            seen.push_back({entity, value});
        }
        std::vector<std::pair<Entity*, int32_t>> seen;
    } counting;
    counting.SetWorld(&w->world);
    counting.SetShapeTarget(zone->GetDetectionShape()->GetOwnedHandle().GetContainer());
    counting.Apply(true, 1);
    ASSERT_EQ(counting.seen.size(), 1u);
    EXPECT_EQ(counting.seen[0].first, &characterEntity);
    EXPECT_EQ(counting.seen[0].second, 1);
    EXPECT_EQ(character.GetPending().flags, 0);
}

} // namespace
