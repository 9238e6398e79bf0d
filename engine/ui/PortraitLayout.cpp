/*
 * Answers the two questions behind a portrait override: whether the view is upright, and whether
 * the object has an enabled set of values.
 */
#include "engine/ui/PortraitLayout.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"

STAGE_REGISTER(stage::PortraitLayout);

namespace stage {

bool PortraitLayout::Applies(Scene& scene) {
    const Rect view = Renderer::ViewRectOf(scene);
    // A square view counts as landscape.
    return view.height > view.width;
}

const PortraitLayout* PortraitLayout::On(const SceneObject& object) {
    const PortraitLayout* layout = object.Get<PortraitLayout>();
    return layout && layout->Enabled() ? layout : nullptr;
}

}  // namespace stage
