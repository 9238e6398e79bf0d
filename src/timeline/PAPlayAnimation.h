#pragma once

#include <memory>
#include <string>

#include "effects/FXEmissionAbsorb.h"
#include "engine/anim/Animator.h"
#include "engine/data/Record.h"
#include "engine/timeline/ClipBehaviour.h"
#include "engine/timeline/ExposedRef.h"
#include "engine/timeline/Timeline.h"
#include "explore/PlaySpriteAnimation.h"

// While the clip plays: a state and an integer parameter of an animation controller, bursts of
// an emission-absorb effect every IntervalTime seconds, and a sprite frame animation played (or
// frozen, with IsPause). Each scene reference is resolved through the player every frame, and
// one that does not resolve skips its step alone.
class PBPlayAnimation : public stage::ClipBehaviour {
public:
    stage::ExposedRef<PlaySpriteAnimation> SpriteAnim;
    bool IsLoop = false;
    std::string SpriteAnimName;
    // 0 plays at speed 1.
    float AnimSpeed = 1;
    // Freezes the sprite animation for the clip's length instead of playing one.
    bool IsPause = false;
    stage::ExposedRef<FXEmissionAbsorb> FxEmission;
    // Seconds between bursts: one fires on the first frame whose accumulated time passes it
    // (strictly), and what is left over counts towards the next.
    float IntervalTime = 0;
    std::string AnimName;
    std::string AnimParamName;
    int32_t AnimParamValue = 0;
    stage::ExposedRef<stage::Animator> Anim;

    void ProcessFrame(const stage::ClipFrame& frame) override;
    void OnClipPause(const stage::ClipFrame& frame) override;

    // Time accumulated towards the next burst.
    float CacheTime() const { return _cacheTime; }

    STAGE_RECORD(PBPlayAnimation, stage::ClipBehaviour) {
        STAGE_ABOUT(
            "while its clip plays: an animator state and parameter, bursts of an effect, and a "
            "sprite animation");
        STAGE_FIELD(SpriteAnim,
                    "the sprite animation played, by its exposed name on the player; empty: none");
        STAGE_FIELD(IsLoop, "the sprite animation loops");
        STAGE_FIELD(SpriteAnimName, "Key of the sprite animation played");
        STAGE_FIELD(AnimSpeed, "play speed of the sprite animation; 0: 1");
        STAGE_FIELD(IsPause, "freezes the sprite animation for the clip's length instead");
        STAGE_FIELD(FxEmission,
                    "the emission effect that bursts, by its exposed name; empty: none");
        STAGE_FIELD(IntervalTime, "seconds between two bursts");
        STAGE_FIELD(AnimName, "the animator state played; empty: none");
        STAGE_FIELD(AnimParamName,
                    "an int parameter of the animator set while the clip plays; empty: none");
        STAGE_FIELD(AnimParamValue, "the value the parameter is set to");
        STAGE_FIELD(Anim, "the animator, by its exposed name; empty: none");
    }

private:
    float _cacheTime = 0;
    // AnimName is not a state of the animator's controller: the animator said so once, and the
    // clip stops asking for it rather than have it said every frame.
    bool _animStateMissing = false;
};

// The clip asset of an animation clip, on a custom track:
//     {"$type": "PAPlayAnimation", "Start": 1, "Duration": 4,
//      "PB": {"SpriteAnim": "Mira", "SpriteAnimName": "Wave", "IsLoop": true, ...}}
class PAPlayAnimation : public stage::CustomClip {
public:
    // The settings every player's copy starts from.
    std::shared_ptr<PBPlayAnimation> PB = std::make_shared<PBPlayAnimation>();

    std::shared_ptr<stage::ClipBehaviour> CreateBehaviour(
        stage::TimelinePlayer& player) const override;

    STAGE_RECORD(PAPlayAnimation, stage::CustomClip) {
        STAGE_ABOUT("an animation clip on a custom track");
        STAGE_FIELD(PB, "the settings every player's copy starts from");
    }
};
