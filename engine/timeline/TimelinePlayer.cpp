/*
 * Plays a timeline asset on the objects of a scene: Build turns the asset into a private graph of
 * tracks, clips and one time-sorted event list, and Advance moves the playhead along that list
 * once per timeline phase. RunEvents visits the events between the old time and the new, entering
 * and leaving clips and emitting markers; Reconcile takes over when the time was set rather than
 * reached. Clip behaviours, observers and receivers may stop or restart the player in mid-loop, so
 * _generation counts graph changes and the playing loops check it. Stop and SetAsset detach the
 * graph, then pass it to Teardown.
 */
#include "engine/timeline/TimelinePlayer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/anim/AnimTarget.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataError.h"
#include "engine/timeline/SignalReceiver.h"

STAGE_REGISTER(stage::TimelinePlayer);

namespace stage {

namespace {

// Authored times are 32-bit floats: an end computed from them may miss the duration by that
// much.
constexpr double kSlack = 1e-4;

// Indexed by the value of ClipCall, as Call picks its text out of TimelineClipState::Calls, so the
// order must follow that enum and the count must match the size of Calls.
constexpr std::array<std::string_view, 5> kClipCallNames{
    "OnGraphStart", "OnGraphStop", "OnClipPlay", "OnClipPause", "ProcessFrame"};

}  // namespace

// How one player plays one track.
struct TimelineTrackState {
    // Points into the timeline that TimelineGraph::Asset keeps alive, so it is valid as long as
    // the graph is.
    const TimelineTrack* Asset = nullptr;
    // Filled by Build and SetBinding; BoundObject fills it again from the scene bindings when the
    // object has gone.
    Ref<SceneObject> Bound;
    // Activation: how many of its clips hold the playhead, and whether the object's flag
    // must follow; the flag it had when the player started.
    int Covering = 0;
    bool Dirty = false;
    bool ActiveAtStart = false;
    // Animation states.
    Ref<Animator> StateAnimator;
    // Audio: the source it plays through, and whether the player added it.
    Ref<AudioSource> Source;
    // Teardown destroys the source when this is set; a source found on the object is left in
    // place.
    bool OwnSource = false;
};
// How one player plays one clip.
struct TimelineClipState {
    // An index into TimelineGraph::Tracks, which leaves out null tracks, so it can differ from the
    // position in the asset.
    uint32_t Track = 0;
    const TimelineClip* Asset = nullptr;
    // Taken from the asset once, so that the events, LocalTime and Reconcile compare the same
    // numbers.
    double Start = 0, End = 0;
    // The playhead is inside the clip; a custom clip plays (between OnClipPlay and
    // OnClipPause).
    bool Covered = false;
    // Pause clears this while Covered stays set; by that difference Resume finds the clips to play
    // again.
    bool Playing = false;
    // TimelineGraph::Steps at the last Enter. RunEvents compares the two to give a clip shorter
    // than the step its one frame.
    uint64_t EnteredStep = 0;
    std::shared_ptr<ClipBehaviour> Runtime;
    // What the error boundary names for each call, made once.
    std::array<std::string, 5> Calls;
    // Animation keys: where each keyed track writes, bound when the playhead enters.
    std::vector<AnimTarget> Targets;
};

// A timeline as one player plays it: what each track is bound to, the state of each clip, and
// every point in time where something happens, in the order the playhead visits them. Built when
// the player starts playing a timeline, dropped when it stops.
struct TimelineGraph {
    // At one time: ends first, then markers, then starts.
    enum class EventKind : uint8_t { ClipEnd, Marker, ClipStart };
    // The order of EventKind breaks ties when Build sorts. Ends must come before starts because
    // the clips of an audio track share one source: the first sound's Stop has to precede the
    // second one's Play, or it would silence the new sound.
    struct Event {
        double Time;
        EventKind Kind;
        uint32_t Index;  // of the clip or the marker
    };
    using Track = TimelineTrackState;
    using Clip = TimelineClipState;
    struct Marker {
        uint32_t Track = 0;
        const SignalMarker* Asset = nullptr;
    };

    // Keeps alive what the raw Asset pointers of the tracks, clips and markers refer to. The
    // player's own Asset may already name another timeline while this graph ends, as in SetAsset.
    std::shared_ptr<Timeline> Asset;
    // Length() taken once by Build, so the end stays put for as long as the graph lives.
    double Duration = 0;
    std::vector<Track> Tracks;
    std::vector<Clip> Clips;
    std::vector<Marker> Markers;
    // Sorted by time, then by kind; both Cursor and the binary searches in Reconcile rely on that.
    std::vector<Event> Events;
    // The next event the playhead visits.
    size_t Cursor = 0;
    // Advance calls so far, so that a clip entered and left within one knows it.
    uint64_t Steps = 0;
};

TimelinePlayer::TimelinePlayer() = default;

// OnDisable has stopped any graph; one left here (a player never enabled) calls nothing.
TimelinePlayer::~TimelinePlayer() = default;

// PlayOnAwake acts at each enabling, not just the first, and starts from 0 again since OnDisable
// has stopped the player.
void TimelinePlayer::OnEnable() {
    TimelineSystem::Of(GetScene()).Add(*this);
    if (PlayOnAwake) Play();
}

void TimelinePlayer::OnDisable() {
    Stop();
    // GetSystem rather than Of: a player that goes away must not add a system to a scene that has
    // none.
    if (TimelineSystem* system = GetScene().GetSystem<TimelineSystem>()) system->Remove(*this);
}

// ---------------------------------------------------------------------------------------------
// The asset, bindings and references.

const std::shared_ptr<Timeline>& TimelinePlayer::CurrentAsset() const {
    // While a graph exists, the timeline it was built from is the answer, even if Asset refers to
    // another by now.
    if (_graph) return _graph->Asset;
    return Asset.Shared();
}

double TimelinePlayer::Duration() const {
    if (_graph) return _graph->Duration;
    const std::shared_ptr<Timeline>& asset = Asset.Shared();
    return asset ? asset->Length() : 0;
}

void TimelinePlayer::SetAsset(std::shared_ptr<Timeline> asset) {
    SetAsset(AssetRef<Timeline>(std::move(asset)));
}

// The old graph ends in full before the new one is built, so old behaviours get OnGraphStop before
// new ones are created. A playing player goes on playing and a paused one stays paused, with no
// StateChanged call; if the new asset gives no graph, the player becomes Stopped.
void TimelinePlayer::SetAsset(AssetRef<Timeline> asset) {
    Asset = std::move(asset);
    // The old timeline ends; the new one starts at 0 in the same state.
    TimelineState was = _state;
    // Detached, and the generation raised, before any outside call is made: loops further up the
    // stack that hold the old number see StillBuilt fail and leave the old graph alone.
    std::unique_ptr<TimelineGraph> old = std::move(_graph);
    uint64_t generation = ++_generation;
    _seek = Seek::None;
    _heldAtEnd = false;
    if (old) Teardown(std::move(old));
    if (_generation != generation) return;  // a call made while the old one ended took over
    _time = 0;
    if (was == TimelineState::Stopped || !IsAlive()) return;
    if (!Build()) {
        SetState(TimelineState::Stopped);
        return;
    }
    // Time 0 counts as a start, not as a jump, so the markers and clips at 0 are still to come.
    // Advance carries the seek out, or Resume if the player is paused.
    _seek = Seek::ToStart;
    StartGraph(_generation);
}

// An object set in Bindings wins. If that entry is missing or its object is gone, the path in
// SceneBindings is looked up in the scene; an empty path counts as no binding.
SceneObject* TimelinePlayer::BindingOf(const std::string& track) const {
    if (auto found = Bindings.find(track); found != Bindings.end())
        if (SceneObject* object = found->second.get()) return object;
    if (auto found = SceneBindings.find(track);
        found != SceneBindings.end() && !found->second.empty())
        return GetScene().Find(found->second);
    return nullptr;
}

SceneObject* TimelinePlayer::Binding(std::string_view track) const {
    return BindingOf(std::string(track));
}

void TimelinePlayer::SetBinding(std::string_view track, SceneObject* object) {
    std::string name(track);
    Bindings[name] = object;
    // A graph that plays binds anew: what was bound before takes no more part.
    if (_graph)
        for (TimelineGraph::Track& bound : _graph->Tracks)
            if (bound.Asset->Name == name) bound.Bound = object;
}

SceneEntity TimelinePlayer::Reference(std::string_view name) const {
    auto found = ExposedReferences.find(std::string(name));
    return found == ExposedReferences.end() ? SceneEntity{} : found->second.get();
}

void TimelinePlayer::SetReference(std::string_view name, SceneEntityRef target) {
    ExposedReferences[std::string(name)] = target;
}

void TimelinePlayer::ClearReference(std::string_view name) {
    ExposedReferences.erase(std::string(name));
}

// A name the player holds gives its target without a message, even when that target is gone. A
// name it does not hold is an error in the timeline or the player, logged once with the known
// names as a help, and gives an empty entity.
SceneEntity ResolveExposed(const TimelinePlayer& player, const std::string& name) {
    auto found = player.ExposedReferences.find(name);
    if (found != player.ExposedReferences.end()) return found->second.get();
    // Said once per name: a clip asks every frame.
    for (const std::string& said : player._warnedNames)
        if (said == name) return {};
    player._warnedNames.push_back(name);
    std::vector<std::string_view> names;
    for (const auto& [known, target] : player.ExposedReferences)
        names.push_back(known);
    Log::Error(Str("TimelinePlayer on '", player.Object().Path(), "': a clip of ",
                   player.AssetName(), " uses the exposed reference '", name,
                   "', which the player does not hold",
                   names.empty() ? std::string(" (it holds none)")
                                 : Str("; it holds ", ListNames(name, names))));
    return {};
}

std::string TimelinePlayer::AssetName() const {
    const std::shared_ptr<Timeline>& asset = CurrentAsset();
    if (!asset) return "no timeline";
    return Asset.Path().empty() ? std::string("a timeline made in code") : Asset.Path();
}

void TimelinePlayer::Warn(const std::string& message) const {
    // The whole text is the key: the same problem at a second Play stays silent, while one that
    // names another track or object is still told.
    if (std::find(_warned.begin(), _warned.end(), message) != _warned.end()) return;
    _warned.push_back(message);
    Log::Warning(message);
}

SceneObject* TimelinePlayer::BoundObject(TimelineGraph::Track& track) const {
    if (SceneObject* object = track.Bound.get()) return object;
    // A scene binding is looked for again whenever what it found is gone.
    if (SceneBindings.empty()) return nullptr;
    SceneObject* object = BindingOf(track.Asset->Name);
    // Remembered, so the search by path is not repeated while the object lives. If nothing was
    // found, the next call searches again.
    track.Bound = object;
    return object;
}

// ---------------------------------------------------------------------------------------------
// Building and ending a graph.

bool TimelinePlayer::Build() {
    std::shared_ptr<Timeline> asset = Asset.Shared();
    if (!asset) {
        Warn(
            Str("TimelinePlayer on '", Object().Path(), "' has no timeline to play",
                Asset.Path().empty() ? std::string() : Str(" (", Asset.Path(), " does not load)")));
        return false;
    }
    // Filled as a local and moved into _graph at the end, so that a CreateBehaviour called on the
    // way finds no half-built graph in the player.
    auto graph = std::make_unique<TimelineGraph>();
    TimelineGraph& g = *graph;
    g.Asset = asset;
    g.Duration = asset->Length();
    std::string assetName =
        Asset.Path().empty() ? std::string("a timeline made in code") : Asset.Path();

    for (const auto& trackAsset : asset->Tracks) {
        if (!trackAsset) continue;
        uint32_t trackIndex = uint32_t(g.Tracks.size());
        TimelineGraph::Track& track = g.Tracks.emplace_back();
        track.Asset = trackAsset.get();
        track.Bound = BindingOf(trackAsset->Name);
        SceneObject* bound = track.Bound.get();
        TrackKind kind = trackAsset->Kind();

        // A track whose clips act on an object does nothing without one: most likely a name
        // that differs between the timeline and the player.
        if (!bound && !SceneBindings.contains(trackAsset->Name) &&
            (kind == TrackKind::Activation || kind == TrackKind::Animation ||
             kind == TrackKind::Signal))
            Warn(Str("TimelinePlayer on '", Object().Path(), "' plays ", assetName, ", whose ",
                     trackAsset->KindName(), " '", trackAsset->Name,
                     "' is bound to nothing: it does nothing"));
        if (kind == TrackKind::Activation && bound) {
            // Read before the timeline changes the flag; Revert puts this value back.
            track.ActiveAtStart = bound->ActiveSelf();
            // Makes the first ApplyActivation write the flag even if no clip was entered, so an
            // object outside its clips is switched off at the start.
            track.Dirty = true;
        }
        if (kind == TrackKind::Animation && bound) {
            track.StateAnimator = bound->Get<Animator>();
            const auto& clips = static_cast<const AnimationTrack&>(*trackAsset).Clips;
            bool wantsAnimator = std::any_of(clips.begin(), clips.end(),
                                             [](const auto& clip) { return !clip.State.empty(); });
            if (wantsAnimator && !track.StateAnimator)
                Warn(Str("TimelinePlayer on '", Object().Path(), "' plays ", assetName,
                         ", whose AnimationTrack '", trackAsset->Name,
                         "' plays animator states on '", bound->Path(),
                         "', which has no Animator"));
        }
        if (kind == TrackKind::Audio) {
            const auto& audio = static_cast<const AudioTrack&>(*trackAsset);
            SceneObject& host = bound ? *bound : Object();
            AudioSource* source = host.Get<AudioSource>();
            if (!source) {
                source = &host.AddBehaviour<AudioSource>();
                track.OwnSource = true;
            }
            // Without an Output the source keeps the group it already has.
            if (audio.Output.get()) source->OutputAudioMixerGroup = audio.Output;
            track.Source = source;
        }

        for (size_t c = 0; c < trackAsset->ClipCount(); ++c) {
            const TimelineClip* clipAsset = trackAsset->ClipAt(c);
            if (!clipAsset) continue;
            TimelineGraph::Clip& clip = g.Clips.emplace_back();
            clip.Track = trackIndex;
            clip.Asset = clipAsset;
            clip.Start = clipAsset->Start;
            clip.End = clipAsset->End();
            // One slot for each keyed track, at the same index: Enter binds the slots, and
            // ApplyKeys walks both lists together.
            if (kind == TrackKind::Animation)
                clip.Targets.resize(
                    static_cast<const AnimationTrackClip&>(*clipAsset).Clip.Tracks.size());
            if (kind != TrackKind::Custom) continue;
            auto [type, self] = Records::Dynamic(*clipAsset);
            std::string className = type ? type->Name : SimpleTypeName(typeid(*clipAsset));
            // Call hands one of these texts to the error boundary each time, for ProcessFrame in
            // each frame, so they are put together once here.
            for (size_t call = 0; call < kClipCallNames.size(); ++call)
                clip.Calls[call] =
                    Str(kClipCallNames[call], " of the clip ", className, " at ", clipAsset->Start,
                        " s on the track '", trackAsset->Name, "' of ", assetName);
            const auto& custom = static_cast<const CustomClip&>(*clipAsset);
            // If this fails or returns null, Runtime stays null: the clip is still covered and
            // left as the playhead passes, but its behaviour calls are skipped.
            Guarded(this,
                    Str("CreateBehaviour of the clip ", className, " at ", clipAsset->Start,
                        " s on the track '", trackAsset->Name, "' of ", assetName),
                    [&] { clip.Runtime = custom.CreateBehaviour(*this); });
        }
        if (kind == TrackKind::Signal)
            for (const SignalMarker& marker : static_cast<const SignalTrack&>(*trackAsset).Markers)
                g.Markers.push_back({trackIndex, &marker});
    }

    // Every point in time where something happens, in the order the playhead visits them.
    for (uint32_t i = 0; i < g.Clips.size(); ++i) {
        g.Events.push_back({g.Clips[i].Start, TimelineGraph::EventKind::ClipStart, i});
        g.Events.push_back({g.Clips[i].End, TimelineGraph::EventKind::ClipEnd, i});
    }
    for (uint32_t i = 0; i < g.Markers.size(); ++i)
        g.Events.push_back({g.Markers[i].Asset->Time, TimelineGraph::EventKind::Marker, i});
    // Stable, so that events of the same time and kind keep the order of tracks and clips in the
    // asset. Clips 0 to 3 and 3 to 5 with a marker at 5 give: start at 0, end at 3, start at 3,
    // end at 5, marker at 5.
    std::stable_sort(g.Events.begin(), g.Events.end(), [](const auto& a, const auto& b) {
        if (a.Time != b.Time) return a.Time < b.Time;
        return a.Kind < b.Kind;
    });

    // SetTime clamped to the length known at that moment; the asset may have become another or a
    // shorter one since.
    _time = std::clamp(_time, 0.0, g.Duration);
    _heldAtEnd = false;
    _graph = std::move(graph);
    // Play and SetAsset read this number after Build and pass it on as the mark of this graph.
    ++_generation;
    return true;
}

// Asks StillBuilt, not StillPlaying: a paused player that was given a new asset starts its graph
// too, and a pause made in one OnGraphStart does not keep the other behaviours from theirs. No
// clip is entered here.
void TimelinePlayer::StartGraph(uint64_t generation) {
    for (size_t i = 0; _graph && i < _graph->Clips.size(); ++i) {
        if (!StillBuilt(generation)) return;
        if (_graph->Clips[i].Runtime) Call(*_graph, i, ClipCall::GraphStart, 0);
    }
}

// Works on a graph the player no longer holds, which is why Call takes the graph as a parameter. A
// call made here may start the player anew; the loops carry on with their own graph regardless, so
// the remaining behaviours still get their OnGraphStop.
void TimelinePlayer::Teardown(std::unique_ptr<TimelineGraph> graph) {
    // The calls below still see the time where the graph ended; a Play among them starts at 0.
    _tearingDown = true;
    TimelineGraph& g = *graph;
    // The clips that play pause, as the playhead leaves them; then the graph ends.
    for (size_t i = 0; i < g.Clips.size(); ++i) {
        TimelineGraph::Clip& clip = g.Clips[i];
        TimelineGraph::Track& track = g.Tracks[clip.Track];
        if (!clip.Covered) continue;
        clip.Covered = false;
        if (clip.Playing) {
            clip.Playing = false;
            Call(g, i, ClipCall::Pause, 0);
        }
        if (track.Asset->Kind() == TrackKind::Audio)
            if (AudioSource* source = track.Source.get()) source->Stop();
    }
    // A second pass, so that no OnGraphStop comes before another clip's OnClipPause.
    for (size_t i = 0; i < g.Clips.size(); ++i)
        if (g.Clips[i].Runtime) Call(g, i, ClipCall::GraphStop, 0);

    // What the tracks leave behind.
    for (TimelineGraph::Track& track : g.Tracks) {
        if (track.Asset->Kind() == TrackKind::Activation) {
            // The reference alone, without a new search by path: an object that has gone is left
            // out.
            SceneObject* object = track.Bound.get();
            if (!object) continue;
            switch (static_cast<const ActivationTrack&>(*track.Asset).PostPlayback) {
                case ActivationPostPlayback::LeaveAsIs:
                    break;
                case ActivationPostPlayback::Active:
                    object->SetActive(true);
                    break;
                case ActivationPostPlayback::Inactive:
                    object->SetActive(false);
                    break;
                case ActivationPostPlayback::Revert:
                    object->SetActive(track.ActiveAtStart);
                    break;
            }
        }
        if (track.OwnSource)
            if (AudioSource* source = track.Source.get()) GetScene().Destroy(*source);
    }
    _tearingDown = false;
}

// ---------------------------------------------------------------------------------------------
// Play state.

void TimelinePlayer::SetState(TimelineState state) {
    if (_state == state) return;
    // Set before the observer runs, so that it finds the new state. The observer may call back
    // into the player, so callers that go on with the graph check the generation afterwards.
    _state = state;
    TimelineSystem* system = GetScene().GetSystem<TimelineSystem>();
    if (system && system->Watch.StateChanged)
        Guarded(this, "the timeline observer's StateChanged",
                [&] { system->Watch.StateChanged(*this, state, _time); });
}

// Builds the graph and notes the kind of seek. Entering clips and emitting markers waits for the
// next Advance, where Reconcile first places the cursor.
void TimelinePlayer::Play() {
    if (_state == TimelineState::Playing) return;
    if (_state == TimelineState::Paused) return Resume();
    if (_tearingDown) _time = 0;
    if (!IsAlive() || !Build()) return;
    uint64_t generation = _generation;
    // A time set while stopped is a seek: the markers there have been passed.
    _seek = _time > 0 ? Seek::Jump : Seek::ToStart;
    // The observer told here may stop the player or change its asset, hence the check before
    // StartGraph.
    SetState(TimelineState::Playing);
    if (StillBuilt(generation)) StartGraph(generation);
}

void TimelinePlayer::Pause() {
    if (_state != TimelineState::Playing) return;
    uint64_t generation = _generation;
    SetState(TimelineState::Paused);
    for (size_t i = 0; _graph && i < _graph->Clips.size(); ++i) {
        // An OnClipPause may resume or stop the player; going on would pause clips that have just
        // been started again.
        if (!StillBuilt(generation) || _state != TimelineState::Paused) return;
        TimelineGraph::Clip& clip = _graph->Clips[i];
        if (!clip.Covered) continue;
        if (clip.Playing) {
            clip.Playing = false;
            Call(*_graph, i, ClipCall::Pause, 0);
        } else if (_graph->Tracks[clip.Track].Asset->Kind() == TrackKind::Audio) {
            if (AudioSource* source = _graph->Tracks[clip.Track].Source.get()) source->Pause();
        }
    }
}

void TimelinePlayer::Resume() {
    if (_state == TimelineState::Playing) return;
    if (_state == TimelineState::Stopped) return Play();
    uint64_t generation = _generation;
    SetState(TimelineState::Playing);
    if (!_graph || !StillPlaying(generation)) return;
    // A time set while paused is settled first, so that the loop below resumes the clips at the
    // new place and not those at the old one.
    if (_seek != Seek::None && !Reconcile(generation)) return;
    for (size_t i = 0; i < _graph->Clips.size(); ++i) {
        TimelineGraph::Clip& clip = _graph->Clips[i];
        if (!clip.Covered) continue;
        // Custom clips that Reconcile has just entered are playing already and are passed over, so
        // they get one OnClipPlay.
        if (clip.Runtime && !clip.Playing) {
            clip.Playing = true;
            Call(*_graph, i, ClipCall::Play, 0);
        } else if (_graph->Tracks[clip.Track].Asset->Kind() == TrackKind::Audio) {
            if (AudioSource* source = _graph->Tracks[clip.Track].Source.get()) source->UnPause();
        }
        if (!StillPlaying(generation)) return;
    }
}

void TimelinePlayer::Stop() {
    if (_state == TimelineState::Stopped && !_graph) return;
    std::unique_ptr<TimelineGraph> graph = std::move(_graph);
    uint64_t generation = ++_generation;
    _seek = Seek::None;
    _heldAtEnd = false;
    // The state changes before Teardown makes the clips' last calls: a Play made in one of them
    // would otherwise return at once, as if already playing.
    SetState(TimelineState::Stopped);
    if (graph) Teardown(std::move(graph));
    // Kept until here because the calls of Teardown read the time. A different number means that
    // one of them has started the player again, and that new run's time must not be reset.
    if (_generation == generation) _time = 0;
}

void TimelinePlayer::SetTime(double seconds) {
    double duration = Duration();
    // NaN and infinities become 0. For a length of 12, a time of 20 becomes 12 and -3 becomes 0;
    // with no asset the length is 0, and so is the time.
    _time = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, duration);
    _heldAtEnd = false;
    // Clips and cursor stay as they are until the next Advance or Resume. With a graph this is a
    // Jump even at 0, so markers at exactly the new time count as passed.
    if (_graph) _seek = Seek::Jump;
}

// Asked after calls that may run game code, before the graph is touched again. A test of _graph
// alone would not do: the call may have stopped and restarted the player, leaving a new graph in
// place while the caller still refers to the destroyed one.
bool TimelinePlayer::StillBuilt(uint64_t generation) const {
    return IsAlive() && _generation == generation && _graph;
}

bool TimelinePlayer::StillPlaying(uint64_t generation) const {
    return StillBuilt(generation) && _state == TimelineState::Playing;
}

bool TimelinePlayer::HoldsEnd() const {
    // A timeline of no length has nothing to loop over, so it counts as held; Advance sends a
    // looping one to its holding branch for the same reason.
    return WrapMode == TimelineWrapMode::Hold || !_graph || _graph->Duration <= 0;
}

// ---------------------------------------------------------------------------------------------
// The playhead.

void TimelinePlayer::Advance(double delta) {
    // Written as !(delta > 0) so that NaN is refused along with zero and negative steps. While
    // time stands still, a pending seek waits too.
    if (_state != TimelineState::Playing || !_graph || !(delta > 0)) return;
    uint64_t generation = _generation;
    TimelineGraph* g = _graph.get();
    ++g->Steps;
    if (_seek != Seek::None && !Reconcile(generation)) return;
    // The player stays in the Playing state at its last frame, but Advance does nothing more until
    // the flag is cleared, for example by SetTime or Stop.
    if (_heldAtEnd) return;

    // Up to the end of the timeline, or as far as the frame goes.
    double duration = g->Duration;
    double target = _time + delta;
    bool ends = target >= duration;
    if (!RunEvents(generation, ends ? duration : target, delta)) return;
    if (ends) {
        if (WrapMode == TimelineWrapMode::Loop && duration > 0) {
            // At 11.5 of 12 with a delta of 1 the target is 12.5: events run up to 12, then from 0
            // to 0.5. With a delta of 30 the rest is 41.5 - 12 = 29.5, which fmod brings to 5.5;
            // the whole laps between are skipped, markers included.
            double rest = target - duration;
            if (rest >= duration) rest = std::fmod(rest, duration);
            _time = 0;
            g->Cursor = 0;
            if (!RunEvents(generation, rest, delta)) return;
            _time = rest;
        } else if (WrapMode == TimelineWrapMode::None) {
            // Set first, so that the calls Stop makes see the end of the timeline.
            _time = duration;
            Stop();
            return;
        } else {
            _time = duration;
            _heldAtEnd = true;
        }
    } else {
        // RunEvents leaves the time at the last event it visited, so the playhead still has to be
        // moved to where the frame ends.
        _time = target;
    }

    // The clips the playhead is in.
    for (size_t i = 0; i < g->Clips.size(); ++i) {
        // Runs after the events, at the final time: a clip entered in this step gets its frame
        // here, and one that was left gets no further one.
        if (!g->Clips[i].Covered) continue;
        Frame(*g, i, delta);
        if (!StillPlaying(generation)) return;
    }
}

// Visits the events up to and including `limit`. False tells the caller to return without touching
// the graph: the player was stopped, paused or given another graph on the way.
bool TimelinePlayer::RunEvents(uint64_t generation, double limit, double delta) {
    TimelineGraph& g = *_graph;
    // A timeline that holds its last frame keeps the clips that end with it.
    bool keepEnds = limit >= g.Duration && HoldsEnd();
    bool playing = true;
    while (g.Cursor < g.Events.size()) {
        TimelineGraph::Event event = g.Events[g.Cursor];
        if (event.Time > limit) break;
        // Moved on before the event is handled: if the event pauses the player, Resume goes on
        // with the next one and does not repeat this one.
        ++g.Cursor;
        // The end is passed without an Exit, so the clip stays covered. With a length of 12, a
        // clip that ends at 11.99995 lies within kSlack and is kept as well.
        if (event.Kind == TimelineGraph::EventKind::ClipEnd && keepEnds &&
            event.Time >= g.Duration - kSlack)
            continue;
        // Events are handled at their own time, not at the frame's: in a step from 2.98 to 3.02, a
        // clip that ends at 3 is left at exactly 3, so its keys land on their final value.
        _time = event.Time;
        switch (event.Kind) {
            case TimelineGraph::EventKind::ClipStart:
                if (!g.Clips[event.Index].Covered) Enter(g, event.Index);
                break;
            case TimelineGraph::EventKind::ClipEnd:
                if (!g.Clips[event.Index].Covered) break;
                // A clip that began in this same frame still gets its frame.
                if (g.Clips[event.Index].EnteredStep == g.Steps) {
                    // A clip from 1 to 1.05 in a step from 0.98 to 1.08 is entered and left in one
                    // go; its single frame comes here, at its end.
                    Frame(g, event.Index, delta);
                    if (!StillPlaying(generation)) break;
                }
                Exit(g, event.Index);
                break;
            case TimelineGraph::EventKind::Marker:
                Emit(g, event.Index);
                break;
        }
        if (!StillPlaying(generation)) {
            playing = false;
            break;
        }
    }
    // Objects follow their activation tracks also when a call paused the player on the way.
    if (StillBuilt(generation) && !ApplyActivation(g, generation)) return false;
    return playing && StillPlaying(generation);
}

// Brings clips and cursor in line with a time that was set, without visiting the events between.
// Clips that no longer hold the playhead are left before others are entered, so a sound that ends
// cannot stop one that begins on the same source. After a Jump, a sound that stays covered is
// moved to its new place.
bool TimelinePlayer::Reconcile(uint64_t generation) {
    TimelineGraph& g = *_graph;
    Seek seek = std::exchange(_seek, Seek::None);
    double t = _time;
    bool holdsEnd = HoldsEnd() && t >= g.Duration - kSlack;
    // From a start, clips that begin right here wait for their own event, which comes after the
    // markers at the same time.
    auto inside = [&](const TimelineGraph::Clip& clip) {
        bool started = seek == Seek::ToStart ? clip.Start < t : clip.Start <= t;
        return started && (t < clip.End || (holdsEnd && clip.End >= g.Duration - kSlack));
    };
    for (size_t i = 0; i < g.Clips.size(); ++i) {
        if (!g.Clips[i].Covered || inside(g.Clips[i])) continue;
        Exit(g, i);
        if (!StillPlaying(generation)) return false;
    }
    for (size_t i = 0; i < g.Clips.size(); ++i) {
        TimelineGraph::Clip& clip = g.Clips[i];
        if (!inside(clip)) continue;
        if (!clip.Covered)
            Enter(g, i);
        else if (seek == Seek::Jump)
            Rewind(g, i);
        if (!StillPlaying(generation)) return false;
    }
    auto earlier = [](const TimelineGraph::Event& event, double time) { return event.Time < time; };
    auto later = [](double time, const TimelineGraph::Event& event) { return time < event.Time; };
    // For events at exactly t, ToStart puts the cursor on the first and Jump puts it behind the
    // last. So a start at 0 emits a marker at 0, while SetTime(5) during play does not emit a
    // marker at 5.
    g.Cursor = size_t((seek == Seek::ToStart
                           ? std::lower_bound(g.Events.begin(), g.Events.end(), t, earlier)
                           : std::upper_bound(g.Events.begin(), g.Events.end(), t, later)) -
                      g.Events.begin());
    _heldAtEnd = holdsEnd && seek == Seek::Jump;
    return ApplyActivation(g, generation) && StillPlaying(generation);
}

// Writes the flags after a batch of events rather than at each one: where two clips meet, the
// count goes from 1 to 0 and back to 1, and the object is not switched off and on between them.
bool TimelinePlayer::ApplyActivation(TimelineGraph& g, uint64_t generation) {
    for (TimelineGraph::Track& track : g.Tracks) {
        if (!track.Dirty) continue;
        // Cleared before SetActive, which can run code that stops the player and drops this track.
        track.Dirty = false;
        // A count, not a flag, since clips may overlap: with clips 2 to 6 and 4 to 8, the end at 6
        // takes it from 2 to 1 and the object stays active.
        if (SceneObject* object = BoundObject(track)) object->SetActive(track.Covering > 0);
        if (!StillBuilt(generation)) return false;
    }
    return true;
}

double TimelinePlayer::LocalTime(const TimelineGraph::Clip& clip) const {
    // Held to the clip's span because Exit may ask after a seek has moved the playhead away: for a
    // clip from 2 to 5, a seek to 9 gives 3 and a seek to 0 gives 0.
    return std::clamp(_time - clip.Start, 0.0, clip.End - clip.Start);
}

namespace {

// The time in an animation clip's keys for a time in the timeline clip.
float KeyTime(const AnimClip& clip, double local) {
    float length = clip.Length();
    // Keys of 2 s in a longer timeline clip, at local time 3.5: looping gives 1.5, otherwise the
    // time stays at 2 and the last value holds. Keys of no length skip fmod, which has no result
    // for a zero divisor.
    if (clip.Loop && length > 0) return float(std::fmod(local, double(length)));
    return float(std::min(local, double(length)));
}

}  // namespace

void TimelinePlayer::Enter(TimelineGraph& g, size_t index) {
    TimelineGraph::Clip& clip = g.Clips[index];
    TimelineGraph::Track& track = g.Tracks[clip.Track];
    clip.Covered = true;
    clip.EnteredStep = g.Steps;
    switch (track.Asset->Kind()) {
        case TrackKind::Activation:
            ++track.Covering;
            track.Dirty = true;
            break;
        case TrackKind::Animation: {
            const auto& animation = static_cast<const AnimationTrackClip&>(*clip.Asset);
            SceneObject* bound = BoundObject(track);
            if (!bound) break;
            if (!animation.State.empty()) {
                // Looked for again when Build found none or the one it found has gone, as an
                // Animator may have been added since.
                if (!track.StateAnimator) track.StateAnimator = bound->Get<Animator>();
                if (Animator* animator = track.StateAnimator.get()) animator->Play(animation.State);
                break;
            }
            // Bound at each entry rather than in Build, so the paths are looked up among the
            // objects as they are now.
            for (size_t k = 0; k < clip.Targets.size(); ++k)
                clip.Targets[k] = AnimTarget::Bind(*bound, animation.Clip.Tracks[k]);
            break;
        }
        case TrackKind::Audio:
            // Also starts the sound, from the place that matches the playhead.
            Rewind(g, index);
            break;
        case TrackKind::Custom:
            if (!clip.Runtime) break;
            // Set before the call: if OnClipPlay pauses or stops the player, the clip must already
            // count as playing to get its OnClipPause.
            clip.Playing = true;
            Call(g, index, ClipCall::Play, 0);
            break;
        case TrackKind::Signal:
            break;
    }
}

void TimelinePlayer::Exit(TimelineGraph& g, size_t index) {
    TimelineGraph::Clip& clip = g.Clips[index];
    TimelineGraph::Track& track = g.Tracks[clip.Track];
    clip.Covered = false;
    switch (track.Asset->Kind()) {
        case TrackKind::Activation:
            --track.Covering;
            track.Dirty = true;
            break;
        case TrackKind::Animation:
            // The keys' value where the playhead left the clip stays.
            ApplyKeys(g, index);
            break;
        case TrackKind::Audio:
            if (AudioSource* source = track.Source.get()) source->Stop();
            break;
        case TrackKind::Custom:
            // The clip has no behaviour or was paused already; a second OnClipPause must not
            // follow.
            if (!clip.Playing) break;
            clip.Playing = false;
            Call(g, index, ClipCall::Pause, 0);
            break;
        case TrackKind::Signal:
            break;
    }
}

// Loads the clip's sound and settings into the track's source and plays it from the playhead's
// place in the clip. Clips on one track share the source, so the settings are written anew each
// time. Other kinds of track have nothing to move here.
void TimelinePlayer::Rewind(TimelineGraph& g, size_t index) {
    TimelineGraph::Clip& clip = g.Clips[index];
    TimelineGraph::Track& track = g.Tracks[clip.Track];
    if (track.Asset->Kind() != TrackKind::Audio) return;
    AudioSource* source = track.Source.get();
    if (!source) return;
    const auto& audio = static_cast<const AudioTrackClip&>(*clip.Asset);
    source->Stop();
    source->Clip = audio.Clip;
    source->Volume = audio.Volume;
    source->Loop = audio.Loop;
    // A looping 4 s sound on a clip that starts at 1, entered at 11, has local time 10 and starts
    // at fmod(10, 4) = 2. Without a loop, or with a length that is not positive, the local time is
    // used as it is.
    double offset = LocalTime(clip);
    if (audio.Loop)
        if (AudioClip* sound = audio.Clip.get(); sound && sound->Length() > 0)
            offset = std::fmod(offset, double(sound->Length()));
    source->SetTime(float(offset));
    source->Play();
    if (_state == TimelineState::Paused) source->Pause();
}

void TimelinePlayer::ApplyKeys(TimelineGraph& g, size_t index) {
    TimelineGraph::Clip& clip = g.Clips[index];
    // No keyed tracks, as for a clip that plays an animator state: there is nothing to write.
    if (clip.Targets.empty()) return;
    const auto& animation = static_cast<const AnimationTrackClip&>(*clip.Asset);
    float time = KeyTime(animation.Clip, LocalTime(clip));
    uint64_t generation = _generation;
    // A key of Active may deactivate anything, this player included.
    for (size_t k = 0; k < clip.Targets.size(); ++k) {
        clip.Targets[k].Apply(animation.Clip.Tracks[k], time);
        if (!StillBuilt(generation)) return;
    }
}

void TimelinePlayer::Frame(TimelineGraph& g, size_t index, double delta) {
    TimelineGraph::Clip& clip = g.Clips[index];
    switch (g.Tracks[clip.Track].Asset->Kind()) {
        case TrackKind::Animation:
            ApplyKeys(g, index);
            break;
        case TrackKind::Custom:
            if (clip.Playing) Call(g, index, ClipCall::Frame, delta);
            break;
        // Between entry and exit an object's flag does not change and a sound runs by itself, so
        // these need no work per frame.
        case TrackKind::Activation:
        case TrackKind::Audio:
        case TrackKind::Signal:
            break;
    }
}

void TimelinePlayer::Emit(TimelineGraph& g, size_t index) {
    const TimelineGraph::Marker& marker = g.Markers[index];
    const std::string& signal = marker.Asset->Signal;
    uint64_t generation = _generation;
    TimelineSystem& system = TimelineSystem::Of(GetScene());
    // The observer hears the signal even when the track is bound to nothing; Deliver drops it in
    // that case.
    if (system.Watch.Signal)
        Guarded(this, "the timeline observer's Signal",
                [&] { system.Watch.Signal(*this, signal); });
    // An observer that pauses or stops the player keeps the signal from the receivers. After a
    // stop the graph that owns `marker` may be gone too.
    if (!StillPlaying(generation)) return;
    system.Deliver(*this, BoundObject(g.Tracks[marker.Track]), signal);
}

void TimelinePlayer::Call(TimelineGraph& g, size_t index, ClipCall call, double delta) {
    TimelineGraph::Clip& clip = g.Clips[index];
    // Held for the call: the call may stop the player, which drops the graph that owns it.
    std::shared_ptr<ClipBehaviour> behaviour = clip.Runtime;
    if (!behaviour) return;
    TimelineGraph::Track& track = g.Tracks[clip.Track];
    // The frame refers to the track and clip assets, so the timeline has to outlast the call as
    // well.
    std::shared_ptr<Timeline> asset = g.Asset;
    // The bound object may be null here, since Build accepts a custom track without one.
    ClipFrame frame{*this,           *track.Asset, *clip.Asset, BoundObject(track),
                    LocalTime(clip), float(delta)};
    Guarded(this, clip.Calls[size_t(call)], [&] {
        switch (call) {
            case ClipCall::GraphStart:
                behaviour->OnGraphStart(frame);
                break;
            case ClipCall::GraphStop:
                behaviour->OnGraphStop(frame);
                break;
            case ClipCall::Play:
                behaviour->OnClipPlay(frame);
                break;
            case ClipCall::Pause:
                behaviour->OnClipPause(frame);
                break;
            case ClipCall::Frame:
                behaviour->ProcessFrame(frame);
                break;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The system.

TimelineSystem& TimelineSystem::Of(Scene& scene) {
    // One system per scene, added when the first player or marker needs it.
    if (TimelineSystem* system = scene.GetSystem<TimelineSystem>()) return *system;
    return scene.AddSystem<TimelineSystem>(scene);
}

void TimelineSystem::Add(TimelinePlayer& player) {
    Ref<TimelinePlayer> ref(player);
    // A player listed twice would be advanced twice in one frame.
    if (std::find(_players.begin(), _players.end(), ref) == _players.end()) _players.push_back(ref);
}

void TimelineSystem::Remove(TimelinePlayer& player) {
    Ref<TimelinePlayer> ref(player);
    for (Ref<TimelinePlayer>& entry : _players)
        if (entry == ref) {
            // Emptied, not erased: a player may be disabled while OnPhase walks the list, and
            // erasing would shift the entries still to come. The Reclaim phase erases it.
            entry.Reset();
            _hasRemovedPlayers = true;
        }
}

void TimelineSystem::AddReceiver(SignalReceiver& receiver) {
    Ref<SignalReceiver> ref(receiver);
    if (std::find(_receivers.begin(), _receivers.end(), ref) == _receivers.end())
        _receivers.push_back(ref);
}

void TimelineSystem::RemoveReceiver(SignalReceiver& receiver) {
    Ref<SignalReceiver> ref(receiver);
    for (Ref<SignalReceiver>& entry : _receivers)
        if (entry == ref) {
            // Stays in place for the loop in Deliver, as Remove does for players.
            entry.Reset();
            _hasRemovedReceivers = true;
        }
}

void TimelineSystem::Deliver(const TimelinePlayer& /*from*/, SceneObject* target,
                             const std::string& signal) {
    if (!target) return;
    // Receivers enabled by a reaction hear the next signal.
    size_t count = _receivers.size();
    // By index, because a reaction may enable a receiver and so append to the list, which can move
    // its storage.
    for (size_t i = 0; i < count && i < _receivers.size(); ++i) {
        SignalReceiver* receiver = _receivers[i].get();
        // Receivers on the target itself hear the signal, not those on objects below it. The state
        // is checked at each one's turn, since an earlier reaction may have disabled it.
        if (!receiver || !receiver->IsActiveAndEnabled() || &receiver->Object() != target) continue;
        receiver->Receive(signal);
    }
}

void TimelineSystem::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Timeline) {
        double delta = _scene.GetTime().DeltaTime();
        // Players enabled during the pass start with the next one.
        size_t count = _players.size();
        // By index, as an Advance may enable another player and make the list grow.
        for (size_t i = 0; i < count; ++i) {
            TimelinePlayer* player = _players[i].get();
            // Checked at its turn, since a player advanced earlier in this pass may have disabled
            // or destroyed this one.
            if (!player || !player->IsActiveAndEnabled()) continue;
            player->Advance(delta);
        }
    }
    if (phase == FramePhase::Reclaim) {
        // The lists shrink in this phase, outside the loop over the players. Skipped unless
        // something was removed, so an ordinary frame does not scan them.
        if (_hasRemovedPlayers) std::erase_if(_players, [](const auto& p) { return !p; });
        if (_hasRemovedReceivers) std::erase_if(_receivers, [](const auto& r) { return !r; });
        _hasRemovedPlayers = _hasRemovedReceivers = false;
    }
}

}  // namespace stage
