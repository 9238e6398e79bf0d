/*
 * Builds alpha fades for UI graphics, groups and sprites: each function passes its target to one
 * template, which describes the fade as a TweenDef and hands it to Tween::To.
 */
#include "engine/tween/Fades.h"

#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Text.h"

namespace stage {

namespace {

// A fade of anything with Alpha() and SetAlpha(), holding its target by Ref.
template <typename T>
TweenHandle FadeOf(Ref<T> target, float to, float duration) {
    if (!target) return {};
    TweenDef def;
    // The lambdas hold a Ref and check it, so a call after the target is destroyed does nothing
    // harmful.
    def.Getter = [target] { return target ? target->Alpha() : 0.f; };
    def.Setter = [target](float alpha) {
        if (T* t = target.get()) t->SetAlpha(alpha);
    };
    def.To = to;
    def.Duration = duration;
    // Lets Tween::To find the target's scene, and the system end the fade once the target is gone.
    def.Target = Ref<Entity>(target.get());
    return Tween::To(std::move(def));
}

}  // namespace

namespace Tween {

TweenHandle FadeAlpha(Ref<Graphic> graphic, float to, float duration) {
    return FadeOf(graphic, to, duration);
}

TweenHandle FadeText(Ref<Text> text, float to, float duration) {
    return FadeOf(Ref<Graphic>(text), to, duration);
}

TweenHandle FadeGroup(Ref<GroupAlpha> group, float to, float duration) {
    return FadeOf(group, to, duration);
}

TweenHandle FadeSprite(Ref<SpriteDisplay> sprite, float to, float duration) {
    return FadeOf(sprite, to, duration);
}

}  // namespace Tween

}  // namespace stage
