#pragma once

#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "foundation/MonoSingleton.h"
#include "story/PopupWindowData.h"
#include "story_ui/UIWindowElement.h"

// The popup windows over the story: each popup content opens one more window, and the
// PopupClose command closes them all at once. It comes into being with the UI root's template
// ("Prefabs/Base/UIRoot" nests "Prefabs/UI/Novels/UIPopupWindow" above the story panel);
// nothing creates it on demand.
//
// Closed windows wait in a pool, inactive; the one closed last is reused first and keeps the
// place it had.
class UIPopupWindow : public MonoSingleton<UIPopupWindow> {
    STAGE_BEHAVIOUR(UIPopupWindow, MonoSingleton<UIPopupWindow>)

public:
    // The parent of new windows; a later window draws above an earlier one.
    stage::Ref<stage::SceneObject> Trans_Content;

    // Opens a window with `data` and runs its FreshView to its end.
    stage::Routine Open(PopupWindowData data);
    // A window from the pool, or a new copy of the window template, recorded as open; it is not
    // activated here.
    UIWindowElement* CreateWindow();
    // Hides every open window and puts it in the pool, in the order they were opened.
    void CloseAll();

    size_t OpenCount() const { return _useElements.size(); }
    size_t PooledCount() const { return _elementPool.size(); }

    STAGE_RECORD(UIPopupWindow) {
        STAGE_ABOUT("the popup windows over the story");
        STAGE_FIELD(_element, "the window template: an inactive window copied for each new one");
        STAGE_FIELD(Trans_Content, "the parent of new windows; a later one draws above");
    }

private:
    // The window template: an inactive window in the same tree, copied for each new window.
    stage::Ref<UIWindowElement> _element;
    // A stack: the back is the top.
    std::vector<stage::Ref<UIWindowElement>> _elementPool;
    std::vector<stage::Ref<UIWindowElement>> _useElements;
};
