#pragma once

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/render/Camera.h"
#include "foundation/MonoSingleton.h"

// The behaviour on the root of the UI template ("Prefabs/Base/UIRoot"): the canvas, the camera
// that renders the UI, and the anchors the story panel and the title panel are placed under. It
// becomes the instance when the template is instantiated at boot; nothing creates it on demand.
//
// The anchors are the transforms of the objects named here. The title anchor must come after the
// story anchor among their siblings, so that the title draws over the story's black screen when
// the story returns to the title.
class UIRoot : public MonoSingleton<UIRoot> {
    STAGE_BEHAVIOUR(UIRoot, MonoSingleton<UIRoot>)

public:
    stage::Ref<stage::SceneObject> Canvas;
    stage::Ref<stage::Camera> UICamera;
    stage::Ref<stage::SceneObject> Trans_NovelsPoint;
    stage::Ref<stage::SceneObject> Trans_TitlePoint;

    STAGE_RECORD(UIRoot) {
        STAGE_ABOUT(
            "the root of the UI template: the canvas, the UI camera and the anchors of the panels");
        STAGE_FIELD(Canvas, "the UI canvas");
        STAGE_FIELD(UICamera, "the camera that draws the UI");
        STAGE_FIELD(Trans_NovelsPoint, "the anchor the story panel is placed under");
        STAGE_FIELD(Trans_TitlePoint, "the anchor the title panel is placed under");
    }
};
