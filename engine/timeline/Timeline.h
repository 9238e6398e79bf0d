#pragma once

// The timeline asset (kind "timeline", a .json file under the resource root): a duration and
// named tracks of clips, every time in seconds, so that a timeline is written by hand and read in
// a diff.
//
//     {"$type": "Timeline", "Duration": 12,
//      "Tracks": [
//        {"$type": "ActivationTrack", "Name": "Lamp", "Clips": [{"Start": 2, "Duration": 8}]},
//        {"$type": "AnimationTrack", "Name": "Hero", "Clips": [
//          {"Start": 0, "Duration": 3, "Clip": {"Tracks": [{"Property": "Position",
//             "Keys": [{"Time": 0, "Value": []}, {"Time": 3, "Value": [4, 0, 0]}]}]}},
//          {"Start": 3, "Duration": 2, "State": "Wave"}]},
//        {"$type": "AudioTrack", "Name": "Music",
//         "Output": {"Mixer": "Audio/MainMixer", "Group": "Bgm"},
//         "Clips": [{"Start": 0, "Duration": 12, "Clip": "Sound/BGM_Lamp", "Loop": true}]},
//        {"$type": "SignalTrack", "Name": "Story", "Markers": [{"Time": 5, "Signal": "Pause"}]},
//        {"$type": "CustomTrack", "Name": "Dialogue",
//         "Clips": [{"$type": "PATriggerNovels", "Start": 6, "Duration": 2, "Data": {...}}]}]}
//
// A player binds each track by its name to an object of its scene (TimelinePlayer::Bindings);
// clips of custom tracks name what they use through the player's exposed references.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioForward.h"
#include "engine/audio/AudioMixer.h"
#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/timeline/ClipBehaviour.h"

namespace stage {

enum class TrackKind { Activation, Animation, Audio, Signal, Custom };

// The span of a clip on its track: from Start for Duration seconds. The playhead is inside the
// clip from Start up to, not including, its end (so that of two clips that meet, only the later
// one holds the playhead at the meeting point); at the very end of a timeline that holds its last
// frame, a clip that ends there holds it too.
class TimelineClip {
public:
    float Start = 0;
    float Duration = 0;

    virtual ~TimelineClip() = default;
    double End() const { return double(Start) + double(Duration); }

    STAGE_RECORD(TimelineClip) {
        STAGE_ABOUT("the span of a clip on its track");
        STAGE_FIELD(Start, "seconds from the timeline's start");
        STAGE_FIELD(Duration, "seconds the clip lasts");
    }
};

// While the playhead is inside one of the track's clips, the bound object is active; otherwise
// it is inactive.
class ActivationTrackClip : public TimelineClip {
public:
    STAGE_RECORD(ActivationTrackClip, TimelineClip) {
        STAGE_ABOUT("a span during which the track's object is active");
    }
};

// Plays the animator state `State` on the bound object's Animator when the playhead enters the
// clip; or moves the bound object (and objects below it, by the tracks' paths) by the keys of
// `Clip`, as an animator state's clip would, with the clip's time counted from its Start.
class AnimationTrackClip : public TimelineClip {
public:
    std::string State;
    AnimClip Clip;

    STAGE_RECORD(AnimationTrackClip, TimelineClip) {
        STAGE_ABOUT(
            "plays an animator state on the bound object, or moves it by keys, over its span");
        STAGE_FIELD(State,
                    "the animator state the bound object's Animator plays when the playhead "
                    "enters; empty: Clip's keys play instead");
        STAGE_FIELD(Clip,
                    "keys that move the bound object, timed from the clip's Start (only when State "
                    "is empty)");
    }
};

// Plays a sound from the clip's place in it: entering at 3 s into a clip that starts at 1 s plays
// the sound from 2 s. It stops when the playhead leaves the clip.
class AudioTrackClip : public TimelineClip {
public:
    AssetRef<AudioClip> Clip;
    float Volume = 1;
    bool Loop = false;

    STAGE_RECORD(AudioTrackClip, TimelineClip) {
        STAGE_ABOUT("a sound played while the playhead is inside its span");
        STAGE_FIELD(Clip, "the sound");
        STAGE_FIELD(Volume, "linear volume, 0..1");
        STAGE_FIELD(Loop, "repeats the sound until the clip's end");
    }
};

// Emits `Signal` once when the playhead passes `Time` while the player plays.
class SignalMarker {
public:
    float Time = 0;
    std::string Signal;

    STAGE_RECORD(SignalMarker) {
        STAGE_ABOUT("emits a signal once when the playhead passes its time");
        STAGE_FIELD(Time, "seconds from the timeline's start");
        STAGE_FIELD(Signal, "the signal's name, as the receivers' reactions list it");
    }
};

// A clip of a custom track: a record that game code registers, named by "$type", whose fields
// after Start and Duration hold its behaviour's authored settings (usually a template of that
// behaviour, which CreateBehaviour copies).
class CustomClip : public TimelineClip {
public:
    // Makes the clip's runtime behaviour for `player`, when the player builds the timeline
    // (Play from stopped). Called through the engine's error boundary; null: the clip does
    // nothing. The asset is shared by every player: set what belongs to one player on the copy.
    virtual std::shared_ptr<ClipBehaviour> CreateBehaviour(TimelinePlayer& player) const = 0;

    STAGE_RECORD(CustomClip, TimelineClip) {
        STAGE_ABOUT("base of the clips game code defines, each named by its $type");
    }
};

// What an activation track leaves its object as when the player stops.
enum class ActivationPostPlayback {
    LeaveAsIs,  // as the timeline left it
    Active,
    Inactive,
    Revert,  // as it was when the player started playing
};
STAGE_ENUM(ActivationPostPlayback, LeaveAsIs, Active, Inactive, Revert)

// A named track: what the player binds, and the clips or markers on it.
class TimelineTrack {
public:
    std::string Name;

    virtual ~TimelineTrack() = default;
    virtual TrackKind Kind() const = 0;
    // Its clips, in authored order (none for a signal track).
    virtual size_t ClipCount() const { return 0; }
    virtual const TimelineClip* ClipAt(size_t /*index*/) const { return nullptr; }
    // The track's kind by its "$type" name, for messages.
    std::string_view KindName() const;

    STAGE_RECORD(TimelineTrack) {
        STAGE_ABOUT("a named track of a timeline");
        STAGE_FIELD(Name, "the name a player binds an object to");
    }
};

class ActivationTrack : public TimelineTrack {
public:
    std::vector<ActivationTrackClip> Clips;
    ActivationPostPlayback PostPlayback = ActivationPostPlayback::LeaveAsIs;

    TrackKind Kind() const override { return TrackKind::Activation; }
    size_t ClipCount() const override { return Clips.size(); }
    const TimelineClip* ClipAt(size_t index) const override { return &Clips[index]; }

    STAGE_RECORD(ActivationTrack, TimelineTrack) {
        STAGE_ABOUT("turns its bound object on while the playhead is inside one of its clips");
        STAGE_FIELD(Clips, "the spans during which the object is active");
        STAGE_FIELD(PostPlayback,
                    "what the object is left as when the player stops: LeaveAsIs, Active, "
                    "Inactive, or Revert to how it was");
    }
};

class AnimationTrack : public TimelineTrack {
public:
    std::vector<AnimationTrackClip> Clips;

    TrackKind Kind() const override { return TrackKind::Animation; }
    size_t ClipCount() const override { return Clips.size(); }
    const TimelineClip* ClipAt(size_t index) const override { return &Clips[index]; }

    STAGE_RECORD(AnimationTrack, TimelineTrack) {
        STAGE_ABOUT("animates its bound object");
        STAGE_FIELD(Clips, "the clips, in time order");
    }
};

// Plays its clips through one audio source on the bound object (on the player's own object when
// the track is bound to nothing), sent to the mixer group `Output`.
class AudioTrack : public TimelineTrack {
public:
    AudioMixerGroupRef Output;
    std::vector<AudioTrackClip> Clips;

    TrackKind Kind() const override { return TrackKind::Audio; }
    size_t ClipCount() const override { return Clips.size(); }
    const TimelineClip* ClipAt(size_t index) const override { return &Clips[index]; }

    STAGE_RECORD(AudioTrack, TimelineTrack) {
        STAGE_ABOUT(
            "plays its clips through an audio source on the bound object (on the player's own when "
            "unbound)");
        STAGE_FIELD(Output, "the mixer group the sounds go to");
        STAGE_FIELD(Clips, "the sounds");
    }
};

// Sends its markers' signals to the SignalReceivers on the bound object.
class SignalTrack : public TimelineTrack {
public:
    std::vector<SignalMarker> Markers;

    TrackKind Kind() const override { return TrackKind::Signal; }

    STAGE_RECORD(SignalTrack, TimelineTrack) {
        STAGE_ABOUT("sends its markers' signals to the signal receivers on the bound object");
        STAGE_FIELD(Markers, "the signals and their times");
    }
};

class CustomTrack : public TimelineTrack {
public:
    std::vector<std::shared_ptr<CustomClip>> Clips;

    TrackKind Kind() const override { return TrackKind::Custom; }
    size_t ClipCount() const override { return Clips.size(); }
    const TimelineClip* ClipAt(size_t index) const override { return Clips[index].get(); }

    STAGE_RECORD(CustomTrack, TimelineTrack) {
        STAGE_ABOUT("a track of clips that game code defines");
        STAGE_FIELD(Clips, "the clips, each with its $type");
    }
};

// An exposed name that a clip of a timeline uses, for lint.
struct ExposedUse {
    std::string Name;
    std::string Wanted;   // the type the field wants ("Animator", "SceneObject")
    std::string Track;    // the track of the clip
    std::string Pointer;  // the field, from the timeline's root
};

class Timeline {
public:
    static constexpr std::string_view AssetKind = "timeline";

    // Seconds; 0: the end of the last clip or marker.
    float Duration = 0;
    std::vector<std::shared_ptr<TimelineTrack>> Tracks;

    // Duration, or the end of the last clip or marker when it is 0.
    double Length() const;
    const TimelineTrack* FindTrack(std::string_view name) const;

    // Checks what the field registry cannot: names of tracks (present, each once), clip and
    // marker times (within the timeline), clips that may not overlap on their track (animation
    // and audio), animation clips (a state or keys, not both), audio clips (a sound). Each
    // problem is added to `errors`.
    void Validate(const std::string& file, std::vector<DataError>& errors) const;

    // Every exposed name the clips of custom tracks use, in track order.
    std::vector<ExposedUse> ExposedNames() const;

    // Registers the "timeline" loader with the asset registry (done once at start-up).
    static bool RegisterLoader();

    STAGE_RECORD(Timeline) {
        STAGE_ABOUT("a timeline asset: tracks of clips and markers over time");
        STAGE_FIELD(Duration, "seconds; 0: the end of the last clip or marker");
        STAGE_FIELD(Tracks, "the tracks, each named, bound by the player that plays it");
    }
};

}  // namespace stage
