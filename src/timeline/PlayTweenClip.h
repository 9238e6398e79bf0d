#pragma once

#include <memory>

#include "engine/data/Record.h"
#include "engine/timeline/ClipBehaviour.h"
#include "engine/timeline/ExposedRef.h"
#include "engine/timeline/Timeline.h"
#include "engine/tween/TweenAnimation.h"

// When the clip starts playing: plays the tween animation TweenAnim (IsActive) or kills it. A
// tween that is still running when the player plays on inside the clip (after a pause) goes on
// rather than start over. A TweenAnim that does not resolve is said once and the clip does
// nothing.
class PlayTweenClipBehaviour : public stage::ClipBehaviour {
public:
    stage::ExposedRef<stage::TweenAnimation> TweenAnim;
    bool IsActive = false;

    void OnClipPlay(const stage::ClipFrame& frame) override;

    STAGE_RECORD(PlayTweenClipBehaviour, stage::ClipBehaviour) {
        STAGE_ABOUT("when its clip starts: plays or kills a tween animation");
        STAGE_FIELD(TweenAnim, "the tween animation, by its exposed name on the player");
        STAGE_FIELD(IsActive, "true plays the tween; false kills it");
    }

private:
    bool _reported = false;
};

// The clip asset of a tweening clip, on a custom track:
//     {"$type": "PlayTweenClip", "Start": 9, "Duration": 1,
//      "Temp": {"TweenAnim": "BoatTween", "IsActive": true}}
class PlayTweenClip : public stage::CustomClip {
public:
    std::shared_ptr<PlayTweenClipBehaviour> Temp = std::make_shared<PlayTweenClipBehaviour>();

    std::shared_ptr<stage::ClipBehaviour> CreateBehaviour(
        stage::TimelinePlayer& player) const override;

    STAGE_RECORD(PlayTweenClip, stage::CustomClip) {
        STAGE_ABOUT("a tweening clip on a custom track");
        STAGE_FIELD(Temp, "the settings every player's copy starts from");
    }
};
