/*
 * Hands one name to two optional players, skipping whichever reference is empty.
 */
#include "explore/PlayerAnim.h"

STAGE_REGISTER(PlayerAnim);

void PlayerAnim::Start() {
    if (stage::Animator* animator = Anim.get()) animator->Play(AnimName);
    if (PlaySpriteAnimation* sprites = SpriteAnim.get()) sprites->Play(AnimName, IsLoop, 1);
}
