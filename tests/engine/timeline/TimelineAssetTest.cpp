/*
 * Checks timelines as data, from JSON text to loaded assets, bound players and reported errors.
 * The tests that need files write them into a temporary resource root and load them by resource
 * path, while the others parse text directly. Good input is checked through lengths, tracks,
 * exposed names and the objects a player is bound to, both in an instantiated scene and in a clone
 * of it. Bad input must give the expected message at the expected JSON pointer, whether it comes
 * through the parser, the asset loader or the lint run.
 */
#include "engine/timeline/Timeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/data/CloneObject.h"
#include "engine/data/Config.h"
#include "engine/data/DataError.h"
#include "engine/data/Lint.h"
#include "engine/data/Template.h"
#include "engine/timeline/SignalReceiver.h"
#include "engine/timeline/TimelinePlayer.h"
#include "tests/engine/timeline/ProbeClip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every track kind, as an author writes it.
constexpr const char* kLamp = R"({"$type": "Timeline", "Duration": 12, "Tracks": [
    {"$type": "ActivationTrack", "Name": "Lamp", "Clips": [{"Start": 2, "Duration": 8}]},
    {"$type": "AnimationTrack", "Name": "Hero", "Clips": [
      {"Start": 0, "Duration": 3, "Clip": {"Tracks": [{"Property": "Position",
         "Keys": [{"Time": 0, "Value": []}, {"Time": 3, "Value": [4, 0, 0]}]}]}},
      {"Start": 3, "Duration": 2, "State": "Wave"}]},
    {"$type": "AudioTrack", "Name": "Music", "Output": {"Mixer": "Audio/Mixer", "Group": "Bgm"},
     "Clips": [{"Start": 0, "Duration": 12, "Clip": "Sound/Theme", "Loop": true}]},
    {"$type": "SignalTrack", "Name": "Story", "Markers": [{"Time": 5, "Signal": "Pause"}]},
    {"$type": "CustomTrack", "Name": "Probes", "Clips": [
      {"$type": "ProbeClip", "Start": 6, "Duration": 2,
       "Template": {"Label": "A", "Target": "Thing"}},
      {"$type": "ProbeClip", "Start": 8, "Duration": 4, "Template": {"Label": "B"}}]}]})";

// A story scene: the player binds its tracks and exposes objects by $ref into its template.
constexpr const char* kScene = R"({"$type": "Template", "Root": {"Name": "Scene", "Children": [
    {"Name": "Lamp"},
    {"Name": "Hero", "Behaviours": [{"$type": "SignalReceiver"}]},
    {"Name": "Timeline", "Behaviours": [{"$type": "TimelinePlayer", "Asset": "Timeline/Lamp",
       "PlayOnAwake": false, "WrapMode": "Loop",
       "Bindings": {"Lamp": {"$ref": "Lamp"}, "Story": {"$ref": "Hero"}},
       "SceneBindings": {"Hero": "Somewhere/Else"},
       "ExposedReferences": {"Thing": {"$ref": "Hero"},
                             "Receiver": {"$ref": "Hero", "type": "SignalReceiver"}}}]}]}})";

// Members are destroyed in reverse order: the scene goes first, while the resource folder still
// exists, and the log capture goes last, so it outlives both. Reordering the fields changes that.
class TimelineAssetTest : public ::testing::Test {
protected:
    testsupport::LogCapture log;
    testsupport::TempResourceRoot root{"timeline-assets"};
    Scene scene;
};

TEST_F(TimelineAssetTest, ATimelineFileLoadsAsItsAssetKindAndNamesWhatItsClipsUse) {
    root.Write("Timeline/Lamp.json", kLamp);
    // The resource path leaves out the root folder and the .json ending of the file written above.
    std::shared_ptr<Timeline> timeline = Assets::Load<Timeline>("Timeline/Lamp");
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->Length(), 12);
    ASSERT_EQ(timeline->Tracks.size(), 5u);
    EXPECT_EQ(timeline->FindTrack("Story")->Kind(), TrackKind::Signal);
    // The second probe clip starts at 8 and lasts 4 seconds, so it ends at 12, exactly the
    // timeline's Duration. An end equal to the Duration is accepted.
    EXPECT_EQ(timeline->FindTrack("Probes")->ClipAt(1)->End(), 12);

    std::vector<ExposedUse> uses = timeline->ExposedNames();
    // Clip A sets Target to "Thing" and clip B leaves it out, so an unset reference is not listed
    // as a use.
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].Name, "Thing");
    EXPECT_EQ(uses[0].Wanted, "SceneObject");
    EXPECT_EQ(uses[0].Track, "Probes");
    // The pointer counts from 0: Probes is the fifth track, hence 4, and clip A is its first clip,
    // hence 0.
    EXPECT_EQ(uses[0].Pointer, "/Tracks/4/Clips/0/Template/Target");

    // A duration of 0 runs to the last clip or marker.
    auto open = ParseTimeline(R"({"$type": "Timeline", "Tracks": [
        {"$type": "SignalTrack", "Name": "S", "Markers": [{"Time": 7, "Signal": "End"}]},
        {"$type": "ActivationTrack", "Name": "A", "Clips": [{"Start": 1, "Duration": 5}]}]})");
    // The activation clip ends at 1 + 5 = 6 and the marker sits at 7, so the marker decides the
    // length. With the marker at 5 the answer would be 6.
    EXPECT_EQ(open->Length(), 7);
}

TEST_F(TimelineAssetTest, AStorySceneBindsItsPlayerAndACopyOfItPointsIntoItself) {
    root.Write("Timeline/Lamp.json", kLamp);
    // Both files must exist before the template is instantiated, because the player in the scene
    // names Timeline/Lamp as its Asset.
    root.Write("Prefabs/Scene.json", kScene);
    SceneObject* original = Template::Instantiate("Prefabs/Scene", scene);
    ASSERT_TRUE(original) << log.All();

    // The list is built before the first pass, so the clone already exists while the original is
    // checked. Each pass looks up Lamp and Hero under its own tree, so a clone whose player still
    // pointed at the original's objects would fail on the second pass.
    for (SceneObject* tree : {original, &CloneObject(*original)}) {
        SceneObject& lamp = tree->GetTransform().Find("Lamp")->Object();
        SceneObject& hero = tree->GetTransform().Find("Hero")->Object();
        auto* player = tree->GetTransform().Find("Timeline")->Object().Get<TimelinePlayer>();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->WrapMode, TimelineWrapMode::Loop);
        // The scene sets PlayOnAwake to false, so instantiating or cloning it must not start
        // playback.
        EXPECT_EQ(player->State(), TimelineState::Stopped);
        EXPECT_EQ(player->Binding("Lamp"), &lamp);
        EXPECT_EQ(player->Binding("Story"), &hero);
        // A $ref without a type is compared as an object, while the Receiver entry, which adds the
        // type SignalReceiver, is compared as that behaviour on the same Hero.
        EXPECT_EQ(player->Reference("Thing").Object, &hero);
        EXPECT_EQ(player->Reference("Receiver").Behaviour, hero.Get<SignalReceiver>());
        // The 12 seconds come from the timeline file, so this also shows that the Asset was
        // resolved, for the clone as well.
        EXPECT_EQ(player->Duration(), 12);
    }
}

// Each row holds only the track list, which the loop below wraps in a timeline of Duration 2. Row
// times are chosen against that limit: a clip from 1 lasting 2 ends at 3 and is refused, and a
// marker at 2.5 lies too late. A new row should break one rule only, since a second error fails
// the test.
TEST_F(TimelineAssetTest, WhatTheRegistryCannotCheckIsAnErrorAtItsPlace) {
    const struct {
        const char* Tracks;
        const char* Pointer;
        const char* Message;
    } cases[] = {
        {R"({"$type": "ActivationTrack", "Clips": [{"Start": 0, "Duration": 1}]})",
         "/Tracks/0/Name", "a track needs a Name: players bind tracks by it"},
        {R"({"$type": "ActivationTrack", "Name": "A"}, {"$type": "SignalTrack", "Name": "A"})",
         "/Tracks/1/Name", "the track name 'A' is used twice"},
        {R"({"$type": "ActivationTrack", "Name": "A", "Clips": [{"Start": 1}]})",
         "/Tracks/0/Clips/0/Duration", "a clip needs a Duration above 0 (seconds)"},
        {R"({"$type": "ActivationTrack", "Name": "A", "Clips": [{"Start": -1, "Duration": 1}]})",
         "/Tracks/0/Clips/0/Start", "a clip starts at 0 or later"},
        {R"({"$type": "ActivationTrack", "Name": "A", "Clips": [{"Start": 1, "Duration": 2}]})",
         "/Tracks/0/Clips/0", "the clip ends at 3 s, after the timeline's Duration of 2 s"},
        {R"({"$type": "AnimationTrack", "Name": "A", "Clips": [
            {"Start": 0, "Duration": 1.5, "State": "Walk"},
            {"Start": 1, "Duration": 1, "State": "Wave"}]})",
         "/Tracks/0/Clips/1",
         "the clip (1 s to 2 s) overlaps clip 0 (0 s to 1.5 s): clips of an AnimationTrack take "
         "turns"},
        {R"({"$type": "AnimationTrack", "Name": "A", "Clips": [{"Start": 0, "Duration": 1}]})",
         "/Tracks/0/Clips/0", "an animation clip plays a State or the keys of its Clip"},
        {R"({"$type": "AnimationTrack", "Name": "A", "Clips": [{"Start": 0, "Duration": 1,
            "State": "Walk", "Clip": {"Tracks": [{"Property": "Alpha", "Keys": [{"Value": [1]}]}]}}]})",
         "/Tracks/0/Clips/0", "an animation clip plays a State or the keys of its Clip, not both"},
        {R"({"$type": "AnimationTrack", "Name": "A", "Clips": [{"Start": 0, "Duration": 1,
            "Clip": {"Tracks": [{"Property": "Position", "Keys": [{"Value": [1]}]}]}}]})",
         "/Tracks/0/Clips/0/Clip/Tracks/0/Keys/0/Value",
         "a key of Position holds 3 numbers (or none, for the value the property has when it "
         "starts), found 1"},
        {R"({"$type": "AudioTrack", "Name": "A", "Clips": [{"Start": 0, "Duration": 1}]})",
         "/Tracks/0/Clips/0/Clip", "an audio clip names the sound it plays"},
        {R"({"$type": "SignalTrack", "Name": "A", "Markers": [{"Time": 1}]})",
         "/Tracks/0/Markers/0/Signal", "a marker names the signal it emits"},
        {R"({"$type": "SignalTrack", "Name": "A", "Markers": [{"Time": 2.5, "Signal": "X"}]})",
         "/Tracks/0/Markers/0/Time",
         "the marker at 2.5 s lies after the timeline's Duration of 2 s"},
        // A timeline belongs to no template: clips name scene objects through the player.
        {R"({"$type": "CustomTrack", "Name": "A", "Clips": [{"$type": "ProbeClip", "Start": 0,
            "Duration": 1, "Template": {"Target": {"$ref": "Hero"}}}]})",
         "/Tracks/0/Clips/0/Template/Target",
         "expected the name of an exposed reference of the timeline player (a string), found an "
         "object"},
    };
    for (const auto& c : cases) {
        std::vector<DataError> errors;
        // ParseTimeline is not used here because it turns each data error into a test failure, and
        // these rows are meant to produce one.
        auto timeline = ConfigAssets::Parse<Timeline>(
            Str(R"({"$type": "Timeline", "Duration": 2, "Tracks": [)", c.Tracks, "]}"), "t.json",
            errors);
        // Parsing and validation add to the same list, so a row may be refused by either step.
        // Validation is skipped when parsing returned no timeline.
        if (timeline) timeline->Validate("t.json", errors);
        std::string all;
        for (const DataError& error : errors)
            all += "\n" + error.Text();
        // Exactly one error is required, so a mistake that also sets off a second complaint is
        // caught. The text lists every error found, and the assertion ends the test at the first
        // row with a wrong count, which also protects the errors[0] reads below.
        ASSERT_EQ(errors.size(), 1u) << c.Tracks << all;
        EXPECT_EQ(errors[0].Pointer, c.Pointer) << c.Tracks;
        // Only part of the message has to match, so a row may quote just its telling words.
        EXPECT_THAT(errors[0].Message, HasSubstr(c.Message)) << c.Tracks;
    }
}

TEST_F(TimelineAssetTest, TheLoaderRefusesABadTimelineAndLintFindsWhatTheGameWouldRefuse) {
    // The clip runs from 1 to 1 + 2 = 3 seconds in a timeline of 2, so the file parses as JSON but
    // breaks a timeline rule.
    root.Write("Timeline/Bad.json", R"({"$type": "Timeline", "Duration": 2, "Tracks": [
        {"$type": "ActivationTrack", "Name": "A", "Clips": [{"Start": 1, "Duration": 2}]}]})");
    root.Write("Prefabs/Receiver.json", R"({"$type": "Template", "Root": {"Name": "R",
        "Behaviours": [{"$type": "SignalReceiver", "Reactions": {"Pause": [
          {"$type": "CallMethodReaction", "Target": {"$ref": ".", "type": "SignalReceiver"},
           "Method": "NoSuchMethod"}]}}]}})");
    {
        // The collector lives only in this block, so it is gone before the lint run, whose errors
        // are read from its own result.
        DataErrorCollector errors;
        EXPECT_EQ(Assets::Load<Timeline>("Timeline/Bad"), nullptr);
        ASSERT_EQ(errors.Errors().size(), 1u);
        EXPECT_THAT(errors.Errors()[0].Text(),
                    HasSubstr("Bad.json at /Tracks/0/Clips/0: the clip ends at 3 s"));
    }

    std::vector<std::string> found;
    // Only pointer and message are kept, which leaves the file name out of the comparison.
    for (const DataError& error : Lint::Check().Errors)
        found.push_back(error.Pointer + ": " + error.Message);
    // The match is exact in content, count and order: the receiver's error comes before the
    // timeline's, and any additional lint error fails the test. The timeline's message is the same
    // one the loader gave above.
    EXPECT_THAT(found,
                ElementsAre("/Root/Behaviours/0/Reactions/Pause/0/Method: no behaviour registers a "
                            "method named 'NoSuchMethod' (STAGE_METHOD)",
                            "/Tracks/0/Clips/0: the clip ends at 3 s, after the timeline's "
                            "Duration of 2 s"));
}

}  // namespace
}  // namespace stage::testing
