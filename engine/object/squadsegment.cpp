#include "engine/object/squadsegment.h"

void SquadSegment::Build(const zefQuaternion& previous, const zefQuaternion& key0, const zefQuaternion& key1,
                         const zefQuaternion& next) {
    q0 = key0;
    q1 = key1;
    s0 = zefQuaternion::SquadControl(previous, key0, key1);
    s1 = zefQuaternion::SquadControl(key0, key1, next);
}

zefQuaternion SquadSegment::Evaluate(float t) const {
    return zefQuaternion::SlerpLong(zefQuaternion::Slerp(q0, q1, t), zefQuaternion::Slerp(s0, s1, t),
                                    2.0f * t * (1.0f - t));
}
