/*
 * Stacks child rects by moving a running offset down from the group's upper edge, then returns the
 * total height and, with FitHeight, applies it to the group's own rect.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

STAGE_REGISTER(stage::VerticalLayoutGroup);

namespace stage {

void VerticalLayoutGroup::LateUpdate() {
    Rebuild();
}

float VerticalLayoutGroup::Rebuild() {
    float top = PaddingTop;
    bool first = true;
    for (Transform* child : Object().GetTransform().Children()) {
        SceneObject& object = child->Object();
        if (!object.ActiveSelf()) continue;
        RectTransform* rect = object.Get<RectTransform>();
        if (!rect) continue;
        // A nested group first takes its own height, which this stack then reads.
        if (VerticalLayoutGroup* nested = object.Get<VerticalLayoutGroup>();
            nested && nested->Enabled())
            nested->Rebuild();

        // Added before each child but the first, so no spacing trails the last one.
        if (!first) top += Spacing;
        first = false;
        const float height = rect->Size().y;
        rect->SetAnchors({0, 1}, {1, 1});
        rect->SetPivot({0.5f, 1});
        // The anchors and pivot are at the top, so y is minus the offset. With side paddings 10
        // and 30, x is -10 and the width is the group's less 40.
        rect->SetAnchoredPosition({(PaddingLeft - PaddingRight) / 2, -top});
        rect->SetSizeDelta({-(PaddingLeft + PaddingRight), height});
        top += height;
    }
    const float contents = top + PaddingBottom;
    if (FitHeight)
        if (RectTransform* own = Object().Get<RectTransform>(); own && own->Size().y != contents)
            own->SetSize({own->Size().x, contents});
    return contents;
}

}  // namespace stage
