/*
 * Fills one popup window from its data and makes it visible.
 */
#include "story_ui/UIWindowElement.h"

#include "engine/ui/RectTransform.h"

STAGE_REGISTER(UIWindowElement);

stage::Routine UIWindowElement::FreshView(PopupWindowData data) {
    if (Image_Content) Image_Content->SetSprite(data.ShowSprite);
    stage::RectTransform* rect = Object().Get<stage::RectTransform>();
    if (data.Type == EPopupType::Act && rect)
        rect->SetAnchoredPosition({data.OffsetPos.x, data.OffsetPos.y});
    Object().SetActive(true);
    // Always set, to (0, 0) as well when no size was authored.
    if (rect) rect->SetSize(data.Size);
    // Nothing above suspends; the co_return is what makes this body a coroutine that Open can
    // co_await.
    co_return;
}
