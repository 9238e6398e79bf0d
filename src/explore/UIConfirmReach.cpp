#include "explore/UIConfirmReach.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "explore/CharacterControl.h"

STAGE_REGISTER(UIConfirmReach);

void UIConfirmReach::LateUpdate() {
    CharacterControl* character = CharacterControl::Instance();
    const bool lit = character && character->ActionInReach() != nullptr;
    if (lit != _lit) _pulse = 0;
    _lit = lit;
    if (stage::Image* face = Object().Get<stage::Image>()) {
        const float alpha = lit ? 1.0f : std::clamp(DimAlpha, 0.0f, 1.0f);
        if (face->Alpha() != alpha) face->SetAlpha(alpha);
    }
    stage::Image* halo = Image_Lit.get();
    if (!halo) return;
    if (halo->Object().ActiveSelf() != lit) halo->Object().SetActive(lit);
    if (!lit) return;
    // From full at once to 0.55 and back: the first frame it lights is already bright.
    const float period = PulsePeriod > 0 ? PulsePeriod : 1.0f;
    _pulse = std::fmod(_pulse + GetScene().GetTime().UnscaledDeltaTime(), period);
    const float wave = 0.5f + 0.5f * std::cos(2 * std::numbers::pi_v<float> * _pulse / period);
    halo->SetAlpha(0.55f + 0.45f * wave);
}
