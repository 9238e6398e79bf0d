#pragma once

// What the story runner needs of a timeline player: pause it at a pause signal and let it play
// on. The behaviour that plays a story scene's timeline implements it, so the runner can hold it
// by Ref.
//
// FIXME: the engine's timeline player arrives with the timeline module; the timeline
// integration then implements this interface on it (or the runner holds that player directly).
class ITimelinePlayer {
public:
    virtual ~ITimelinePlayer() = default;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};
