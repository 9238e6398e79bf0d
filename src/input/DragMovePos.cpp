#include "input/DragMovePos.h"

STAGE_REGISTER(DragMovePos);

void DragMovePos::Start() {
    _rect = Object().Get<stage::RectTransform>();
}

void DragMovePos::OnDrag(const stage::PointerEventData& event) {
    _isDrag = true;
    stage::RectTransform* rect = _rect.get();
    if (!rect) return;
    // The anchored position is in the parent's units: take the object's own scale out of the
    // rect's scale to find how many pixels one unit of it moves the pivot.
    stage::RectTransform::Placement placement = rect->Resolve();
    stage::Vec3 ownScale = GetTransform().LocalScale();
    if (ownScale.x == 0 || ownScale.y == 0) return;
    stage::Vec2 unit{placement.Scale.x / ownScale.x, placement.Scale.y / ownScale.y};
    if (unit.x == 0 || unit.y == 0) return;
    stage::Vec2 offset = event.Position - placement.PivotScreen;
    rect->SetAnchoredPosition(rect->AnchoredPosition() +
                              stage::Vec2{offset.x / unit.x, offset.y / unit.y});
}

void DragMovePos::OnPointerUp(const stage::PointerEventData& /*event*/) {
    if (!_isDrag) {
        if (stage::SceneObject* shown = Obj_Active.get()) shown->SetActive(true);
        Object().SetActive(false);
    }
    _isDrag = false;
}
