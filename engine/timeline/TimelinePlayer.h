#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/timeline/ExposedRef.h"
#include "engine/timeline/Timeline.h"

namespace stage {

class SceneObject;
class SignalReceiver;
struct TimelineGraph;
struct TimelineClipState;
struct TimelineTrackState;

enum class TimelineState { Stopped, Playing, Paused };
STAGE_ENUM(TimelineState, Stopped, Playing, Paused)

// What a player does when the playhead reaches the end of the timeline.
enum class TimelineWrapMode {
    Hold,  // stays at the end, still playing, showing the last frame
    Loop,  // goes on from the start; markers fire again on each pass
    None,  // stops (the time goes back to 0)
};
STAGE_ENUM(TimelineWrapMode, Hold, Loop, None)

// Plays a timeline asset on the scene: in the frame's Timeline phase (after the routines, before
// tweens and animators apply) it moves the playhead by the frame's scaled delta, so a time scale
// of 0 holds it; it turns bound objects on and off, moves them, plays their animator states and
// sounds, emits signals to their SignalReceivers and calls the behaviours of custom clips.
//
//     {"$type": "TimelinePlayer", "Asset": "Timeline/Lamp", "PlayOnAwake": false,
//      "Bindings": {"Lamp": {"$ref": "Lamp"}, "Hero": {"$ref": "Characters/Hero"}},
//      "SceneBindings": {"Story": "NovelsManager"},
//      "ExposedReferences": {"HeroAnim": {"$ref": "Characters/Hero", "type": "Animator"}}}
//
// Within one frame the playhead visits what it passes in time order: a clip's end before a
// marker at the same time, a marker before a clip's start, so a pause signal at 8 s holds a
// dialogue clip that starts at 8 s until the player plays on. A call that pauses the player
// stops the playhead where that call was made (at the marker or the clip's end); it plays on
// from there, and what lies at that same time and was not yet visited comes next.
//
// Seeking (SetTime) moves the playhead without emitting the markers on the way or at the new
// time; the clips it leaves pause and those it lands in play, in the player's next Timeline
// phase (at once when a paused player plays on). A clip shorter than a frame still plays: the
// frame that passes over it calls OnClipPlay, ProcessFrame and OnClipPause.
class TimelinePlayer : public Behaviour {
    STAGE_BEHAVIOUR(TimelinePlayer, Behaviour)
public:
    TimelinePlayer();
    ~TimelinePlayer() override;

    // The timeline to play. Assigning the field takes effect at the next Play from stopped;
    // SetAsset changes it at once.
    AssetRef<Timeline> Asset;
    // Plays from the start each time the player becomes enabled.
    bool PlayOnAwake = true;
    TimelineWrapMode WrapMode = TimelineWrapMode::Hold;
    // Track name to the object its clips act on.
    std::map<std::string, Ref<SceneObject>> Bindings;
    // Track name to an object outside the player's template, found by name or path in the scene
    // (Scene::Find) when the player starts and again whenever it is gone: the story runner's
    // object, say. Bindings comes first.
    std::map<std::string, std::string> SceneBindings;
    // Name to object or behaviour, for the exposed references of custom clips.
    std::map<std::string, SceneEntityRef> ExposedReferences;

    // Plays: from the start, or from the time set while stopped (as a seek: the markers there
    // are not emitted); a paused player plays on.
    // Nothing happens without a timeline (said once).
    void Play();
    // Holds the playhead where it is; the clips inside it pause.
    void Pause();
    // Plays on from where it was paused; a stopped player plays as Play does.
    void Resume();
    // Pauses the clips, ends the graph and puts the playhead back to 0.
    void Stop();

    TimelineState State() const { return _state; }
    bool IsPlaying() const { return _state == TimelineState::Playing; }
    // Seconds from the timeline's start.
    double Time() const { return _time; }
    // Seeks (clamped to 0 .. Duration): markers are not emitted.
    void SetTime(double seconds);
    // The timeline's length in seconds; 0 without one.
    double Duration() const;

    // The timeline the player plays (or would play).
    const std::shared_ptr<Timeline>& CurrentAsset() const;
    // Changes the timeline at once: the current one is stopped, the new one starts at 0 in the
    // state the player was in (a playing player plays it, a paused one holds it at 0).
    void SetAsset(std::shared_ptr<Timeline> asset);
    void SetAsset(AssetRef<Timeline> asset);

    // The object bound to a track now: Bindings, else SceneBindings; null for none.
    SceneObject* Binding(std::string_view track) const;
    void SetBinding(std::string_view track, SceneObject* object);
    // An exposed reference by name (none when absent: not said, unlike ResolveExposed).
    SceneEntity Reference(std::string_view name) const;
    void SetReference(std::string_view name, SceneEntityRef target);
    void ClearReference(std::string_view name);

    // One step of the playhead: the Timeline phase calls it with the frame's scaled delta.
    void Advance(double delta);

    STAGE_RECORD(TimelinePlayer) {
        STAGE_ABOUT("plays a timeline asset, its tracks bound to objects");
        STAGE_FIELD(Asset, "the timeline played");
        STAGE_FIELD(PlayOnAwake, "plays from the start whenever the player becomes enabled");
        STAGE_FIELD(
            WrapMode,
            "at the end: Hold stays on the last frame, Loop goes on from the start, None stops");
        STAGE_FIELD(Bindings, "track name to the object of this template its clips act on");
        STAGE_FIELD(SceneBindings,
                    "track name to an object outside the template, found by name or path in the "
                    "scene; Bindings comes first");
        STAGE_FIELD(ExposedReferences, "name to the object or behaviour that custom clips look up");
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend SceneEntity ResolveExposed(const TimelinePlayer& player, const std::string& name);

    enum class Seek { None, ToStart, Jump };
    enum class ClipCall { GraphStart, GraphStop, Play, Pause, Frame };

    // The graph: built when the player starts a timeline, torn down when it stops.
    bool Build();
    void StartGraph(uint64_t generation);
    void Teardown(std::unique_ptr<TimelineGraph> graph);
    void SetState(TimelineState state);

    // The playhead's work. Each step may call game code, which may pause, stop, rebuild or
    // destroy this player: the ones returning bool say whether it still plays the same graph,
    // and nothing touches the graph after a call without asking.
    bool Reconcile(uint64_t generation);
    bool RunEvents(uint64_t generation, double limit, double delta);
    bool ApplyActivation(TimelineGraph& graph, uint64_t generation);
    void Enter(TimelineGraph& graph, size_t clip);
    void Exit(TimelineGraph& graph, size_t clip);
    void Rewind(TimelineGraph& graph, size_t clip);
    void ApplyKeys(TimelineGraph& graph, size_t clip);
    void Frame(TimelineGraph& graph, size_t clip, double delta);
    void Emit(TimelineGraph& graph, size_t marker);
    void Call(TimelineGraph& graph, size_t clip, ClipCall call, double delta);
    bool StillBuilt(uint64_t generation) const;
    bool StillPlaying(uint64_t generation) const;
    bool HoldsEnd() const;
    double LocalTime(const TimelineClipState& clip) const;

    SceneObject* BindingOf(const std::string& track) const;
    SceneObject* BoundObject(TimelineTrackState& track) const;
    std::string AssetName() const;
    // Logs a warning once per player.
    void Warn(const std::string& message) const;

    std::unique_ptr<TimelineGraph> _graph;
    // Changes whenever a graph is built or torn down, so that a step finds out when a call it
    // made stopped or rebuilt the player under it.
    uint64_t _generation = 0;
    TimelineState _state = TimelineState::Stopped;
    double _time = 0;
    Seek _seek = Seek::None;
    bool _heldAtEnd = false;
    bool _tearingDown = false;
    mutable std::vector<std::string> _warned;
    mutable std::vector<std::string> _warnedNames;
};

// Advances the scene's enabled players in the Timeline phase, in the order they were enabled,
// and delivers their signals to the enabled SignalReceivers of the bound objects.
class TimelineSystem : public System {
public:
    explicit TimelineSystem(Scene& scene) : _scene(scene) {}

    // The scene's timeline system; one is added when the scene has none.
    static TimelineSystem& Of(Scene& scene);

    // Told of what players do, for a game's record of a session (its transcript). Each call runs
    // through the engine's error boundary.
    struct Observer {
        std::function<void(const TimelinePlayer& player, TimelineState state, double time)>
            StateChanged;
        std::function<void(const TimelinePlayer& player, const std::string& signal)> Signal;
    };
    Observer Watch;

    void Add(TimelinePlayer& player);
    void Remove(TimelinePlayer& player);
    void AddReceiver(SignalReceiver& receiver);
    void RemoveReceiver(SignalReceiver& receiver);
    // Sends `signal` to every enabled SignalReceiver on `target`, in the order they were enabled.
    void Deliver(const TimelinePlayer& from, SceneObject* target, const std::string& signal);

    void OnPhase(FramePhase phase) override;

private:
    Scene& _scene;
    std::vector<Ref<TimelinePlayer>> _players;
    std::vector<Ref<SignalReceiver>> _receivers;
    bool _hasRemovedPlayers = false;
    bool _hasRemovedReceivers = false;
};

}  // namespace stage
