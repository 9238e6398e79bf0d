/*
 * Starts or kills a tween when its clip begins to play, looking the tween up through the player
 * each time.
 */
#include "timeline/PlayTweenClip.h"

#include "engine/core/Log.h"
#include "engine/timeline/TimelinePlayer.h"

STAGE_REGISTER(PlayTweenClipBehaviour);
STAGE_REGISTER(PlayTweenClip);

void PlayTweenClipBehaviour::OnClipPlay(const stage::ClipFrame& frame) {
    stage::TweenAnimation* tween = TweenAnim.Resolve(frame.Player);
    if (!tween) {
        if (_reported) return;
        // Kept for the life of this behaviour, so entering the clip again returns quietly instead
        // of logging the same error.
        _reported = true;
        stage::Log::Error(stage::Str(
            "PlayTweenClip at ", frame.Clip.Start, " s on the track '", frame.Track.Name,
            "' of the timeline player on '", frame.Player.Object().Path(), "': TweenAnim ",
            TweenAnim.Empty()
                ? std::string("is not set")
                : stage::Str("\"", TweenAnim.Name(), "\" is no TweenAnimation the player holds"),
            "; the clip does nothing"));
        return;
    }
    if (!IsActive)
        tween->Kill();
    else if (!tween->IsPlaying())
        tween->Play();
}

// Each player gets its own copy, so one player's _reported flag does not silence another's error.
std::shared_ptr<stage::ClipBehaviour> PlayTweenClip::CreateBehaviour(stage::TimelinePlayer&) const {
    return Temp ? stage::Clone(*Temp) : std::make_shared<PlayTweenClipBehaviour>();
}
