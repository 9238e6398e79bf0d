#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "story/PopupWindowData.h"

// One popup window: a picture over the story. Windows are made by UIPopupWindow and recycled,
// never destroyed.
class UIWindowElement : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIWindowElement, stage::Behaviour)

public:
    stage::Ref<stage::Image> Image_Content;

    // Shows the picture (an Act window also moves to its offset; an Item window stays where it
    // last was), activates the window and sizes it, all in its first step.
    stage::Routine FreshView(PopupWindowData data);

    STAGE_RECORD(UIWindowElement) {
        STAGE_ABOUT("one popup window: a picture over the story");
        STAGE_FIELD(Image_Content, "shows the picture");
    }
};
