/*
 * Hands out popup windows and takes them back in bulk. CreateWindow prefers a pooled window to a
 * fresh copy of the template and records what it returns as open. Open then has FreshView fill and
 * show it, and CloseAll hides the open windows and moves them to the pool.
 */
#include "story_ui/UIPopupWindow.h"

#include "engine/core/Log.h"
#include "engine/data/CloneObject.h"
#include "foundation/GameHelper.h"

STAGE_REGISTER(UIPopupWindow);

stage::Routine UIPopupWindow::Open(PopupWindowData data) {
    UIWindowElement* window = CreateWindow();
    // CreateWindow has already logged why there is no window, so the routine just ends.
    if (!window) co_return;
    co_await window->FreshView(std::move(data));
}

UIWindowElement* UIPopupWindow::CreateWindow() {
    // Pooled windows are never destroyed by this class; one destroyed from elsewhere is passed.
    while (!_elementPool.empty()) {
        // Copied before pop_back, which destroys the element that back() refers to.
        stage::Ref<UIWindowElement> pooled = _elementPool.back();
        _elementPool.pop_back();
        if (!pooled) continue;
        _useElements.push_back(pooled);
        return pooled.get();
    }

    UIWindowElement* original = _element.get();
    stage::SceneObject* parent = Trans_Content.get();
    if (!original || !parent) {
        stage::Log::Error(stage::Str("UIPopupWindow on '", Object().Name(),
                                     "': ", !original ? "_element" : "Trans_Content",
                                     " is not set, so no popup window can be made"));
        return nullptr;
    }
    stage::SceneObject& copy = stage::CloneObject(original->Object(), parent);
    GameHelper::RestTransform(copy.GetTransform(), &parent->GetTransform());
    UIWindowElement* window = copy.Get<UIWindowElement>();
    _useElements.emplace_back(window);
    return window;
}

void UIPopupWindow::CloseAll() {
    for (const stage::Ref<UIWindowElement>& window : _useElements) {
        if (!window) continue;
        window->Object().SetActive(false);
        // Pushed in opening order, so after A, B and C are closed the next CreateWindow returns C,
        // then B.
        _elementPool.push_back(window);
    }
    _useElements.clear();
}
