#pragma once

#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"

namespace stage {

class Graphic;
class GroupAlpha;
class SpriteDisplay;
class Text;

// Alpha fades of what the game shows, with the tweening service's defaults (ease-out, scaled
// time). Each keeps the other colour channels and ends, without completing, when its target is
// destroyed; an absent target gets no tween.
//
//     Tween::FadeText(Text_Content, 0, fadeTime);
namespace Tween {
// A UI graphic's colour alpha (an Image's, a Text's).
TweenHandle FadeAlpha(Ref<Graphic> graphic, float to, float duration);
// A text's colour alpha; the same as FadeAlpha.
TweenHandle FadeText(Ref<Text> text, float to, float duration);
// A group alpha's Alpha: the opacity of a whole UI subtree.
TweenHandle FadeGroup(Ref<GroupAlpha> group, float to, float duration);
// A world sprite display's colour alpha.
TweenHandle FadeSprite(Ref<SpriteDisplay> sprite, float to, float duration);
}  // namespace Tween

}  // namespace stage
