#include "explore/SceneItem.h"

STAGE_REGISTER(SceneItem);

void SceneItem::Get() {
    // Read first: the item's own object may hold it.
    stage::Ref<stage::SceneObject> next = NextPlot;
    Object().SetActive(false);
    if (stage::SceneObject* plot = next.get()) plot->SetActive(true);
}
