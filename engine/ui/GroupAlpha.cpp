/*
 * Computes a subtree's fade on demand by climbing the parents, so reparenting needs no update
 * here.
 */
#include "engine/ui/GroupAlpha.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

STAGE_REGISTER(stage::GroupAlpha);

namespace stage {

void GroupAlpha::SetAlpha(float alpha) {
    // Clamped before the compare: setting 1.5 on a group at 1 marks no change.
    alpha = Clamp01(alpha);
    if (alpha == _alpha) return;
    _alpha = alpha;
    GetScene().MarkVisualChange();
}

float GroupAlpha::Product(const SceneObject& object) {
    float product = 1;
    // Starts at the object itself: 0.5 here and 0.5 above give 0.25.
    for (const SceneObject* up = &object; up; up = up->Parent())
        if (const GroupAlpha* group = up->Get<GroupAlpha>(); group && group->Enabled())
            product *= group->Alpha();
    return product;
}

}  // namespace stage
