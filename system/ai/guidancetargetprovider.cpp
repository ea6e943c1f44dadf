#include "system/ai/guidancetargetprovider.h"

#include "ai/guidancetargetsource.h"
#include "engine/world/entity.h"
#include "system/math/vector4.h"

int32_t* GuidanceTargetProvider::QueryValue(int32_t* out, float, int32_t) {
    *out = 0;
    return out;
}

void GuidanceTargetProvider::Update(uintptr_t) {}

zefVector4* GuidanceTargetProvider::GetPosition(zefVector4* out) {
    // Without a target the answer is the origin rather than a fault.
    *out = m_source && m_source->entity ? m_source->entity->GetPosition() : zefVector4::Zero();
    return out;
}
