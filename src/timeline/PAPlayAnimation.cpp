#include "timeline/PAPlayAnimation.h"

STAGE_REGISTER(PBPlayAnimation);
STAGE_REGISTER(PAPlayAnimation);

void PBPlayAnimation::ProcessFrame(const stage::ClipFrame& frame) {
    // The controller's state and parameter, asked for every frame: a state already playing is
    // left to play on rather than started again.
    if (stage::Animator* anim = Anim.Resolve(frame.Player)) {
        if (!AnimName.empty() && !_animStateMissing && anim->CurrentState() != AnimName) {
            anim->Play(AnimName);
            _animStateMissing = anim->CurrentState() != AnimName;
        }
        if (!AnimParamName.empty()) anim->SetInteger(AnimParamName, AnimParamValue);
    }

    // At most one burst a frame; the remainder carries over.
    if (FXEmissionAbsorb* fx = FxEmission.Resolve(frame.Player)) {
        _cacheTime += frame.Delta;
        if (_cacheTime > IntervalTime) {
            _cacheTime -= IntervalTime;
            fx->Emit();
        }
    }

    // Playing the animation that is current already changes nothing, so the request repeated
    // every frame starts it once.
    if (PlaySpriteAnimation* sprite = SpriteAnim.Resolve(frame.Player)) {
        if (IsPause)
            sprite->IsStop(true);
        else
            sprite->Play(SpriteAnimName, IsLoop, AnimSpeed == 0 ? 1.0f : AnimSpeed);
    }
}

void PBPlayAnimation::OnClipPause(const stage::ClipFrame& frame) {
    // The first frame of the next play fires a burst at once.
    _cacheTime = IntervalTime;
    if (PlaySpriteAnimation* sprite = SpriteAnim.Resolve(frame.Player)) {
        if (IsPause)
            sprite->IsStop(false);
        else
            sprite->PlayDefaultAnim();
    }
}

std::shared_ptr<stage::ClipBehaviour> PAPlayAnimation::CreateBehaviour(
    stage::TimelinePlayer&) const {
    return PB ? stage::Clone(*PB) : std::make_shared<PBPlayAnimation>();
}
