/*
 * Measures, checks and loads timeline assets. The loader reads a file through the Timeline record
 * and passes the result to Validate, which adds each problem to a shared list with a pointer to
 * its place in the file; lint runs the same check. ExposedNames walks the custom clips for the
 * scene references they name, and ReadSceneEntityRef reads a player's entry for such a reference.
 * Registrations run during static initialisation.
 */
#include "engine/timeline/Timeline.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/data/Json.h"
#include "engine/data/Lint.h"

STAGE_REGISTER(stage::TimelineClip);
STAGE_REGISTER(stage::ActivationTrackClip);
STAGE_REGISTER(stage::AnimationTrackClip);
STAGE_REGISTER(stage::AudioTrackClip);
STAGE_REGISTER(stage::SignalMarker);
STAGE_REGISTER(stage::CustomClip);
STAGE_REGISTER(stage::TimelineTrack);
STAGE_REGISTER(stage::ActivationTrack);
STAGE_REGISTER(stage::AnimationTrack);
STAGE_REGISTER(stage::AudioTrack);
STAGE_REGISTER(stage::SignalTrack);
STAGE_REGISTER(stage::CustomTrack);
STAGE_REGISTER(stage::Timeline);

namespace stage {

std::string_view TimelineTrack::KindName() const {
    // There is no default case, so compilers can warn when a new kind is left out; the return
    // after the switch serves values outside the enum.
    switch (Kind()) {
        case TrackKind::Activation:
            return "ActivationTrack";
        case TrackKind::Animation:
            return "AnimationTrack";
        case TrackKind::Audio:
            return "AudioTrack";
        case TrackKind::Signal:
            return "SignalTrack";
        case TrackKind::Custom:
            return "CustomTrack";
    }
    return "track";
}

// An authored Duration above 0 wins, even over clips that end later. Otherwise the latest clip end
// or marker time counts: clips ending at 2 s and 4 s with a marker at 5 s give 5. A timeline
// without tracks has length 0.
double Timeline::Length() const {
    if (Duration > 0) return Duration;
    double last = 0;
    for (const auto& track : Tracks) {
        if (!track) continue;
        for (size_t c = 0; c < track->ClipCount(); ++c)
            if (const TimelineClip* clip = track->ClipAt(c)) last = std::max(last, clip->End());
        if (track->Kind() == TrackKind::Signal)
            for (const SignalMarker& marker : static_cast<const SignalTrack&>(*track).Markers)
                last = std::max(last, double(marker.Time));
    }
    return last;
}

// Returns the first match. Validate refuses a second track of the same name, so in a loaded
// timeline the match is the only one. The timeline keeps ownership of the track.
const TimelineTrack* Timeline::FindTrack(std::string_view name) const {
    for (const auto& track : Tracks)
        if (track && track->Name == name) return track.get();
    return nullptr;
}

// Goes on after each problem, so one pass reports them all. An index in a pointer is the position
// in the file's array, counted from 0: "/Tracks/2/Clips/0/Start" is the first clip of the third
// track.
void Timeline::Validate(const std::string& file, std::vector<DataError>& errors) const {
    auto fail = [&](std::string pointer, std::string message) {
        errors.push_back({file, std::move(pointer), std::move(message)});
    };
    // Authored times are 32-bit floats: an end computed from them may miss the duration by that
    // much.
    constexpr double kSlack = 1e-4;
    // A Duration of 0 leaves the end open, so nothing can lie past it; a negative one is reported
    // and skips those tests as well.
    bool bounded = Duration > 0;

    if (Duration < 0)
        fail("/Duration", "a timeline's Duration is 0 (to the end of its last clip) or more");
    for (size_t t = 0; t < Tracks.size(); ++t) {
        const TimelineTrack* track = Tracks[t].get();
        if (!track) continue;  // its "$type" was reported when it was read
        std::string at = Str("/Tracks/", t);
        if (track->Name.empty())
            fail(at + "/Name", "a track needs a Name: players bind tracks by it");
        // Looks at earlier tracks only, so the error lands on the later of two. A third track of
        // the same name gets two errors, one for each earlier one.
        for (size_t other = 0; other < t; ++other)
            if (Tracks[other] && !track->Name.empty() && Tracks[other]->Name == track->Name)
                fail(at + "/Name", Str("the track name '", track->Name, "' is used twice"));

        // Times of clips, and clips that must take turns.
        bool exclusive = track->Kind() == TrackKind::Animation || track->Kind() == TrackKind::Audio;
        for (size_t c = 0; c < track->ClipCount(); ++c) {
            const TimelineClip* clip = track->ClipAt(c);
            if (!clip) continue;
            std::string where = Str(at, "/Clips/", c);
            if (clip->Start < 0) fail(where + "/Start", "a clip starts at 0 or later");
            if (clip->Duration <= 0)
                fail(where + "/Duration", "a clip needs a Duration above 0 (seconds)");
            // With a Duration of 10, an end at 10.00005 passes and one at 10.01 is reported.
            if (bounded && clip->End() > Duration + kSlack)
                fail(where, Str("the clip ends at ", clip->End(),
                                " s, after the timeline's Duration of ", Duration, " s"));
            if (!exclusive) continue;
            for (size_t earlier = 0; earlier < c; ++earlier) {
                const TimelineClip* other = track->ClipAt(earlier);
                // Two clips overlap when each starts before the other ends. The slack lets
                // neighbours touch: after a clip from 0 to 2 s, one starting at 2 passes, since 2
                // is not below 1.9999, while one starting at 1.9 is reported.
                if (other->Start < clip->End() - kSlack && clip->Start < other->End() - kSlack)
                    fail(where,
                         Str("the clip (", clip->Start, " s to ", clip->End(), " s) overlaps clip ",
                             earlier, " (", other->Start, " s to ", other->End(),
                             " s): clips of an ", track->KindName(), " take turns"));
            }
        }

        // What each kind's clips need.
        switch (track->Kind()) {
            // The static casts in these cases rely on Kind alone, so a track class must report the
            // kind whose type it really is.
            case TrackKind::Animation: {
                const auto& clips = static_cast<const AnimationTrack&>(*track).Clips;
                for (size_t c = 0; c < clips.size(); ++c) {
                    std::string where = Str(at, "/Clips/", c);
                    bool keyed = !clips[c].Clip.Tracks.empty();
                    if (clips[c].State.empty() && !keyed)
                        fail(where, "an animation clip plays a State or the keys of its Clip");
                    if (!clips[c].State.empty() && keyed)
                        fail(where,
                             "an animation clip plays a State or the keys of its Clip, not both");
                    // Keyed tracks check themselves, and report under this clip's pointer into the
                    // same list.
                    for (size_t k = 0; k < clips[c].Clip.Tracks.size(); ++k)
                        clips[c].Clip.Tracks[k].Validate(file, Str(where, "/Clip/Tracks/", k),
                                                         errors);
                }
                break;
            }
            case TrackKind::Audio: {
                const auto& clips = static_cast<const AudioTrack&>(*track).Clips;
                for (size_t c = 0; c < clips.size(); ++c) {
                    std::string where = Str(at, "/Clips/", c);
                    if (clips[c].Clip.Empty())
                        fail(where + "/Clip", "an audio clip names the sound it plays");
                    if (clips[c].Volume < 0)
                        fail(where + "/Volume", "a Volume is 0 (silent) to 1 (as recorded)");
                }
                break;
            }
            case TrackKind::Signal: {
                const auto& markers = static_cast<const SignalTrack&>(*track).Markers;
                for (size_t m = 0; m < markers.size(); ++m) {
                    std::string where = Str(at, "/Markers/", m);
                    if (markers[m].Signal.empty())
                        fail(where + "/Signal", "a marker names the signal it emits");
                    if (markers[m].Time < 0) fail(where + "/Time", "a marker's Time is 0 or later");
                    if (bounded && markers[m].Time > Duration + kSlack)
                        fail(where + "/Time",
                             Str("the marker at ", markers[m].Time,
                                 " s lies after the timeline's Duration of ", Duration, " s"));
                }
                break;
            }
            case TrackKind::Activation:
            case TrackKind::Custom:
                break;
        }
    }
}

namespace {

// Turns each exposed name met on a walk into an ExposedUse. The codec of ExposedRef finds it by a
// dynamic_cast from Walker. Track must be set before a track's clips are walked, and the vector
// must outlive the collector.
class ExposedCollector : public ExposedNameWalker {
public:
    explicit ExposedCollector(std::vector<ExposedUse>& out) : _out(out) {}
    std::string Track;
    void OnExposed(const std::string& name, std::string_view wanted) override {
        _out.push_back({name, std::string(wanted), Track, Pointer()});
    }

private:
    std::vector<ExposedUse>& _out;
};

}  // namespace

// Gives one entry for each place a name is used, so a name shared by two clips appears twice. Only
// custom tracks are walked.
std::vector<ExposedUse> Timeline::ExposedNames() const {
    std::vector<ExposedUse> uses;
    ExposedCollector walker(uses);
    for (size_t t = 0; t < Tracks.size(); ++t) {
        if (!Tracks[t] || Tracks[t]->Kind() != TrackKind::Custom) continue;
        const auto& clips = static_cast<const CustomTrack&>(*Tracks[t]).Clips;
        walker.Track = Tracks[t]->Name;
        for (size_t c = 0; c < clips.size(); ++c) {
            if (!clips[c]) continue;
            // The clip is held by its base type; its dynamic record type is needed to walk the
            // fields of the concrete class.
            auto [type, self] = Records::Dynamic(*clips[c]);
            if (!type) continue;
            // Restarts the pointer at this clip, so a field's place is given from the root of the
            // timeline and not from the clip before.
            walker.Reset({"Tracks", std::to_string(t), "Clips", std::to_string(c)});
            type->WalkFields(self, walker);
        }
    }
    return uses;
}

bool Timeline::RegisterLoader() {
    // A half-checked timeline is never used: the file loads as none.
    Assets::Register<Timeline>("timeline", {".json"}, [](const AssetFile& asset) {
        // The loader handles untyped objects. This cast and the one in the check hold because the
        // record passed along is Timeline's own.
        return std::static_pointer_cast<Timeline>(LoadConfigFile(
            Records::Of<Timeline>(), asset,
            [](const void* object, const std::string& file, std::vector<DataError>& errors) {
                static_cast<const Timeline*>(object)->Validate(file, errors);
            }));
    });
    return true;
}

void ReadSceneEntityRef(const Json& value, SceneEntityRef& out, ReadContext& context) {
    // Cleared first, so a null value, or a reference that is never assigned, leaves none and not
    // the earlier target.
    out.Reset();
    if (value.is_null()) return;
    PendingRef pending;
    // The presence of "type" alone decides between a behaviour and the object itself.
    bool typed = value.is_object() && value.contains("type");
    pending.WantsObject = !typed;
    pending.Wanted = typed ? "Behaviour" : "SceneObject";
    if (typed) pending.Accepts = [](Behaviour&) { return true; };
    // Holds out by reference, so the field must stay at its address until this has run. When both
    // arguments are given the behaviour wins, which is what makes IsBehaviour true for the result.
    pending.Assign = [&out](SceneObject* object, Behaviour* behaviour) {
        out = behaviour ? SceneEntityRef(behaviour) : SceneEntityRef(object);
    };
    ReadRef(value, context, std::move(pending));
}

Json SceneEntityRefSchema() {
    return RefSchema("scene object (or, with \"type\", one of its behaviours)");
}

namespace {

const bool kLoaderRegistered = Timeline::RegisterLoader();

// Lint finds in a timeline file what the loader would refuse.
const bool kTimelineLintRegistered = (Lint::AddValidateCheck<Timeline>(), true);

}  // namespace

}  // namespace stage
