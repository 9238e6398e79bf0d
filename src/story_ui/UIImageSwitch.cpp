/*
 * Turns one index into a sprite and a set of active flags. SetImage stores the index first,
 * because SetSprite and ActiveObj both read it from _curIndex.
 */
#include "story_ui/UIImageSwitch.h"

#include "engine/ui/Button.h"

STAGE_REGISTER(UIImageSwitch);

void UIImageSwitch::Awake() {
    ActiveObj();
}

stage::RectTransform* UIImageSwitch::RectTrans() {
    if (!_RectTrans) _RectTrans = Object().Get<stage::RectTransform>();
    return _RectTrans.get();
}

stage::Image* UIImageSwitch::TargetImage() {
    if (_targetImage) return _targetImage.get();
    stage::Image* image = Object().Get<stage::Image>();
    if (!image)
        if (auto* button = Object().Get<stage::Button>())
            image = dynamic_cast<stage::Image*>(button->TargetGraphic.get());
    // A failed lookup stores null, so the next call searches again.
    _targetImage = image;
    return image;
}

void UIImageSwitch::SetImage(int index) {
    STAGE_ASSERT(index >= 0, "UIImageSwitch::SetImage(", index, ") on '", Object().Name(),
                 "': an index is 0 or more");
    if (index == _curIndex) return;
    _curIndex = index;
    SetSprite();
    ActiveObj();
}

void UIImageSwitch::SetSprite() {
    // With two sprites, index 2 returns here; a negative authored index becomes a huge size_t and
    // returns too.
    if (size_t(_curIndex) >= Sprites.size()) return;
    stage::Image* image = TargetImage();
    if (!image) return;
    image->SetSprite(Sprites[size_t(_curIndex)]);
    if (IsSetNativeSize) image->SetNativeSize();
}

void UIImageSwitch::ActiveObj() {
    for (size_t i = 0; i < ImageObjs.size(); ++i)
        if (stage::SceneObject* object = ImageObjs[i].get()) object->SetActive(int(i) == _curIndex);
}
