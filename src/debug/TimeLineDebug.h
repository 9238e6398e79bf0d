#pragma once

#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/data/Record.h"
#include "engine/timeline/TimelinePlayer.h"

// Lets an author watch a story scene's timeline without playing the story up to it. Placed on
// the root of a story scene template opened on its own (never inside a template that the story
// loads: the scene would then have a second UI root), it builds, as it is created, what
// timelines with dialogue clips need, with the boot's own steps: the UI root, the audio manager,
// the story panel under the UI root's novels anchor, and a story runner ("NovelsManager") that
// starts no story; then it shows the story panel. On its first frame the scene's timeline
// player (the story scene's Director, else the first one in the scene's tree) plays, if it does not
// already play on awake.
//
// Nothing continues a timeline that a pause signal would hold: the runner has no current
// timeline, so its pause call does nothing, and the timeline plays through to its end.
class TimeLineDebug : public stage::Behaviour {
    STAGE_BEHAVIOUR(TimeLineDebug, stage::Behaviour)
public:
    // Opens the template at `path` (a story scene: "EventScene/Scene_Cottage") at the scene
    // root with a TimeLineDebug on its root, created before any behaviour of the scene's own
    // objects (so a walking character finds the runner it needs). None, with `error` saying
    // why, when the path loads no template.
    static TimeLineDebug* Open(stage::Scene& scene, std::string_view path, std::string& error);

    // The scene's timeline player, once the helper has been created; none when it has none.
    stage::TimelinePlayer* Player() const { return _player.get(); }

    STAGE_RECORD(TimeLineDebug) {
        STAGE_ABOUT(
            "plays a story scene's timeline opened on its own (--scene), with what its dialogue "
            "clips need");
    }

protected:
    void Awake() override;
    void Start() override;

private:
    stage::Ref<stage::TimelinePlayer> _player;
};
