#pragma once

#include "engine/timeline/ExposedRef.h"

namespace stage {

class SceneObject;
class TimelineClip;
class TimelinePlayer;
class TimelineTrack;

// What a clip behaviour is told with each call: who plays it, where the playhead stands in the
// clip, and how far it moved this frame. Valid for the duration of the call.
struct ClipFrame {
    TimelinePlayer& Player;
    const TimelineTrack& Track;
    const TimelineClip& Clip;
    // The object the player binds to the clip's track, or null.
    SceneObject* Binding;
    // Seconds since the clip's start, from 0 to its Duration.
    double LocalTime;
    // Seconds of timeline the playhead moved this frame (the frame's scaled delta while it
    // plays on); 0 in every call but ProcessFrame.
    float Delta;
};

// The runtime side of a custom clip: made by its clip asset when a player builds the timeline
// (CustomClip::CreateBehaviour), told of the graph and the playhead, and dropped when the player
// stops. A game's clip behaviours are records (STAGE_RECORD(PBPlayAnimation,
// stage::ClipBehaviour)), so that a clip asset can hold one as the template of its settings and
// copy it (stage::Clone) for each player.
//
// The calls, in order over one build of the timeline:
//   OnGraphStart   once, when the player starts playing the timeline (Play from stopped)
//   OnClipPlay     the playhead enters the clip while the player plays, or the player plays on
//                  (Resume, Play) while the playhead is inside it
//   ProcessFrame   each frame the playhead moves while inside the clip, once the clip plays
//   OnClipPause    the playhead leaves the clip, or the player pauses or stops while the clip
//                  plays; always after an OnClipPlay, never twice in a row
//   OnGraphStop    once, when the player stops (Stop, the end of the timeline in wrap mode None,
//                  a new timeline, the player disabled or destroyed)
// Every call runs through the engine's error boundary (stage::Guarded): one that throws is logged
// with the clip, its track and the player's object, and the timeline plays on. A call may pause,
// stop, seek or destroy the player that makes it.
class ClipBehaviour {
public:
    virtual ~ClipBehaviour() = default;

    virtual void OnGraphStart(const ClipFrame& /*frame*/) {}
    virtual void OnGraphStop(const ClipFrame& /*frame*/) {}
    virtual void OnClipPlay(const ClipFrame& /*frame*/) {}
    virtual void OnClipPause(const ClipFrame& /*frame*/) {}
    virtual void ProcessFrame(const ClipFrame& /*frame*/) {}
};

}  // namespace stage
