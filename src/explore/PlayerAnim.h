#pragma once

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "explore/PlaySpriteAnimation.h"

// Starts one named animation when its object first runs: the animation controller's state
// AnimName (when Anim is set), then the sprite animation AnimName (when SpriteAnim is set).
class PlayerAnim : public stage::Behaviour {
    STAGE_BEHAVIOUR(PlayerAnim, stage::Behaviour)

public:
    stage::Ref<stage::Animator> Anim;
    stage::Ref<PlaySpriteAnimation> SpriteAnim;
    bool IsLoop = false;
    std::string AnimName;

    STAGE_RECORD(PlayerAnim) {
        STAGE_ABOUT("starts one named animation when its object first runs");
        STAGE_FIELD(Anim, "the animator whose state AnimName plays; empty: none");
        STAGE_FIELD(SpriteAnim, "the sprite animation whose AnimName plays; empty: none");
        STAGE_FIELD(IsLoop, "the sprite animation loops");
        STAGE_FIELD(AnimName, "the state's or the animation's name");
    }

protected:
    void Start() override;
};
