#pragma once
// Moves a character between two placed points over a given time. Translation
// and rotation each come from the straight path, from the referal action's own
// root motion, or from that motion scaled onto the path (blended).

#include "engine/object/handle.h"
#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"
#include "system/math/quaternion.h"
#include "system/math/transform.h"
#include "system/math/vector4.h"

#include <cstdint>

class BinaryReadStream;

class Action;
class Entity;
struct zefMatrix44;

struct alignas(16) PathDeformerPoints {
    KV_VALUE_CLASS(PathDeformerPoints)

public:
    // The binary form: the fields in stored order; nothing changes unless all are read.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    zefQuaternion m_rotation;
    zefVector4 m_position;
    float m_time;

    static PropertyDescriptor s_properties[3];
};

// What the deformer and the action component exchange.
struct alignas(16) PathDeformerCommunicationZone {
    KV_VALUE_CLASS(PathDeformerCommunicationZone)

public:
    // The binary form: the fields in stored order; nothing changes unless all are read.
    static void LoadBinary(void* object, BinaryReadStream* stream);
    zefVector4 m_inputPosition;
    zefQuaternion m_inputOrientation;
    zefQuaternion m_outputRotation;
    zefVector4 m_outputTransition;
    float m_inputTime;

    static PropertyDescriptor s_properties[5];
};

enum PathDeformerSolverFlagsTranslation : uint8_t {
    USE_PATH_TRANSLATION = 0,
    USE_REFERAL_TRANSLATION = 1,
    USE_BLENDED_TRANSLATION = 2,
};
enum PathDeformerSolverFlagsRotation : uint8_t {
    USE_PATH_ROTATION = 0,
    USE_REFERAL_ROTATION = 1,
    USE_BLENDED_ROTATION = 2,
};
enum PathDeformerSolverType : int32_t {
    LINEAR_SOLVING = 0,
};

class alignas(16) PathDeformer : public Object {
    KV_REFLECTED_CLASS_ID(PathDeformer, 0x58c3cfddu)

public:
    // Points the deformer holds; a larger PointCount is read as this many.
    static constexpr uint32_t kMaxPoints = 2;
    // A last time of at most this magnitude cannot be sampled.
    static constexpr float kMinimumLastTime = 0.0005f;

    // Flag byte layout.
    static constexpr uint8_t kTranslationMask = 0x03;
    static constexpr uint8_t kRotationShift = 2;
    static constexpr uint8_t kRotationMask = 0x0C;
    static constexpr uint8_t kLooping = 0x10;
    static constexpr uint8_t kRotationCorrection = 0x20;

    PathDeformer();
    // Releases both handles and the blend factors.
    ~PathDeformer() override;
    PathDeformer(const PathDeformer&) = delete;
    PathDeformer& operator=(const PathDeformer&) = delete;

    // Copies every member, the flag byte and DisplayInGlobal included.
    Object* Clone(Object* destination) const override;

    // The pose at InputTime into OutputTransition and OutputRotation; false when
    // nothing was written (the outputs keep their values).
    bool Update();
    // Rebuilds the derived state from the points and the referal action.
    void Setup();
    // Wraps (Looping) or clamps the time, then Sample.
    bool SampleAt(float time, zefVector4* position, zefQuaternion* rotation) const;
    bool Sample(float time, zefVector4* position, zefQuaternion* rotation) const;

    // Reflected setters; each marks the deformer dirty.
    void SetReferalAction(const Handle& action);
    void SetReferalEntity(const Handle& entity);
    void SetReferalBlendFactor(uint32_t index, float factor);
    bool AppendReferalBlendFactor(float factor);
    void SetSolverType(int32_t type);
    void SetPoint(uint32_t index, const PathDeformerPoints& point);
    void SetCommunicationZone(const PathDeformerCommunicationZone& zone);
    void SetPointCount(uint8_t count);
    void SetTranslationFlags(uint8_t mode);
    void SetRotationFlags(uint8_t mode);
    void SetLooping(bool looping);
    void SetRotationCorrection(bool correction);
    void SetDisplayInGlobal(bool display) { m_displayInGlobal = display ? 1 : 0; }

    // The caller advances the time without touching the derived state.
    void AddInputTime(float step) { m_zone.m_inputTime += step; }
    const PathDeformerCommunicationZone& GetCommunicationZone() const { return m_zone; }
    const PathDeformerPoints& GetPoint(uint32_t index) const { return m_points[index]; }
    uint8_t GetPointCount() const { return m_pointCount; }
    uint8_t GetTranslationFlags() const { return m_flags & kTranslationMask; }
    uint8_t GetRotationFlags() const { return uint8_t((m_flags & kRotationMask) >> kRotationShift); }
    bool IsLooping() const { return (m_flags & kLooping) != 0; }
    bool HasRotationCorrection() const { return (m_flags & kRotationCorrection) != 0; }
    bool GetDisplayInGlobal() const { return m_displayInGlobal != 0; }
    int32_t GetSolverType() const { return m_solverType; }
    const SmallArray<float>& GetReferalBlendFactors() const { return m_referalBlendFactors; }
    bool IsDirty() const { return m_dirty; }
    const Transform& GetReferalMotion() const { return m_referalMotion; }
    const Transform& GetPathKey(uint32_t index) const { return m_pathKeys[index]; }

    static PropertyDescriptor s_properties[12];

private:
    // The points in use: PointCount, at most the two held.
    uint32_t UsedPoints() const { return m_pointCount < kMaxPoints ? m_pointCount : kMaxPoints; }
    bool InReferalModes() const { return GetTranslationFlags() != 0 || GetRotationFlags() != 0; }
    bool CanSample() const;
    // The referal action and entity as objects of their classes, or null.
    Action* ResolveAction() const;
    Entity* ResolveEntity() const;
    // The action's root displacement from ratio 0 to endRatio.
    bool QueryDisplacement(float endRatio, zefMatrix44* out) const;

    Handle m_referalAction;
    SmallArray<float> m_referalBlendFactors;
    Handle m_referalEntity;
    int32_t m_solverType = LINEAR_SOLVING;
    PathDeformerPoints m_points[kMaxPoints];
    PathDeformerCommunicationZone m_zone;
    uint8_t m_pointCount = 0;
    uint8_t m_flags = 0;
    // Not read by the system; false here.
    uint8_t m_displayInGlobal = 0;

    zefQuaternion m_correction;
    Transform m_referalMotion;
    Transform m_pathKeys[kMaxPoints];
    bool m_dirty = true;
};

// The three enums, the two records, then the deformer.
void RegisterPathDeformerClasses();
