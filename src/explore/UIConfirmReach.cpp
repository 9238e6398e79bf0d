/*
 * Drives the confirm button's brightness, its halo and a glint in the world from what the
 * character can act on. Each LateUpdate asks the character for its target, advances one pulse and
 * turns it into a wave from 0 to 1 that halo and glint share. PlaceGlint finds, makes, moves or
 * hides the glint, and OnDisable uses it to hide the glint when updates stop.
 */
#include "explore/UIConfirmReach.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "explore/CharacterControl.h"
#include "explore/SceneItem.h"

STAGE_REGISTER(UIConfirmReach);

namespace {

// An item's picture: its own sprite display, else its child "Model"'s.
stage::SpriteDisplay* PictureOf(stage::SceneObject& item) {
    if (stage::SpriteDisplay* own = item.Get<stage::SpriteDisplay>()) return own;
    for (stage::Transform* child : item.GetTransform().Children())
        if (child->Object().Name() == "Model") return child->Object().Get<stage::SpriteDisplay>();
    return nullptr;
}

}  // namespace

stage::SceneObject* UIConfirmReach::ShownGlint() const {
    // Tests the whole hierarchy, because a glint under a deactivated item may still have its own
    // flag on.
    stage::SpriteDisplay* glint = _glint.get();
    return glint && glint->Object().ActiveInHierarchy() ? &glint->Object() : nullptr;
}

void UIConfirmReach::OnDisable() {
    PlaceGlint(nullptr, 0);
}

void UIConfirmReach::PlaceGlint(SceneItem* item, float wave) {
    // Stays null without an item, a glint sprite or a picture, and each case ends in hiding.
    stage::SpriteDisplay* picture = item && Sprite_Glint ? PictureOf(item->Object()) : nullptr;
    stage::SpriteDisplay* glint = _glint.get();
    // A glint left under another item is only hidden, not destroyed, so it can be found again
    // there.
    if (glint && (!picture || glint->Object().Parent() != &item->Object())) {
        glint->Object().SetActive(false);
        glint = nullptr;
    }
    if (!picture) return;
    if (!glint) {
        stage::SceneObject* made = nullptr;
        // Looks for a glint made on an earlier visit, so that coming back does not add a second
        // one.
        for (stage::Transform* child : item->GetTransform().Children())
            if (child->Object().Name() == "ReachGlint") made = &child->Object();
        if (!made) {
            made = &GetScene().CreateObject("ReachGlint", &item->Object());
            made->AddBehaviour<stage::SpriteDisplay>().SetSprite(Sprite_Glint);
        }
        glint = made->Get<stage::SpriteDisplay>();
        if (!glint) return;
        _glint = glint;
    }
    if (!glint->Object().ActiveSelf()) glint->Object().SetActive(true);
    if (glint->SortingOrder() != GlintSortingOrder) glint->SetSortingOrder(GlintSortingOrder);
    // The inset from the right edge is a quarter of the width, at most 0.15: a width of 0.4 gives
    // 0.1, a width of 2 gives 0.15.
    const stage::Rect bounds = picture->WorldBounds();
    // At the picture's upper right corner, where a shine would catch: Mira stands in front of
    // the middle of what she looks at.
    glint->GetTransform().SetPosition({bounds.Max().x - std::min(0.15f, bounds.width * 0.25f),
                                       bounds.Max().y + GlintRise,
                                       picture->GetTransform().Position().z});
    const float scale = 0.85f + 0.2f * wave;
    glint->GetTransform().SetLocalScale({scale, scale, 1});
    glint->SetAlpha(0.7f + 0.3f * wave);
}

void UIConfirmReach::LateUpdate() {
    CharacterControl* character = CharacterControl::Instance();
    ISceneObject* reach = character ? character->ActionInReach() : nullptr;
    const bool lit = reach != nullptr;
    // Restarts the pulse on each change, so that lighting up begins at the bright end.
    if (lit != _lit) _pulse = 0;
    _lit = lit;
    if (stage::Image* face = Object().Get<stage::Image>()) {
        const float alpha = lit ? 1.0f : std::clamp(DimAlpha, 0.0f, 1.0f);
        if (face->Alpha() != alpha) face->SetAlpha(alpha);
    }
    // From full at once to low and back: the first frame it lights is already bright.
    const float period = PulsePeriod > 0 ? PulsePeriod : 1.0f;
    if (lit) _pulse = std::fmod(_pulse + GetScene().GetTime().UnscaledDeltaTime(), period);
    // With a period of 1.4, the wave is 1 at 0 seconds, 0 at 0.7 and near 1 again just before the
    // wrap.
    const float wave = 0.5f + 0.5f * std::cos(2 * std::numbers::pi_v<float> * _pulse / period);
    // A door in reach fails the cast and gives null, so it lights the button without a glint. This
    // runs before the halo test below, so the glint works without a halo.
    PlaceGlint(lit ? dynamic_cast<SceneItem*>(reach) : nullptr, wave);
    stage::Image* halo = Image_Lit.get();
    if (!halo) return;
    if (halo->Object().ActiveSelf() != lit) halo->Object().SetActive(lit);
    if (lit) halo->SetAlpha(0.55f + 0.45f * wave);
}
