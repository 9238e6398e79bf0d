/*
 * Decides whether a widget takes input: its own state is tested first, then each enabled group
 * from its object up to the root.
 */
#include "engine/ui/Widget.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/GroupAlpha.h"

namespace stage {

bool Widget::IsInteractable() const {
    if (!Interactable || !IsActiveAndEnabled()) return false;
    for (const SceneObject* up = &Object(); up; up = up->Parent())
        if (const GroupAlpha* group = up->Get<GroupAlpha>();
            group && group->Enabled() && !group->Interactable)
            return false;
    return true;
}

}  // namespace stage
