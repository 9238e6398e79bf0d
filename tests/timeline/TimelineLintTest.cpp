/*
 * Lints small fixture roots and compares each root's complete list of messages with the expected
 * one. The clip and the two behaviours are registered so that fixture content can name them: the
 * clip holds exposed references, and the bell and the horn each offer one method to signal
 * reactions. LintOf turns a root into lines of text, and the test walks a table of roots that
 * expects at most one line from each. The comparison is exact, so an extra, repeated or missing
 * message fails just as a misspelt one does.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/CloneObject.h"
#include "engine/data/Lint.h"
#include "engine/timeline/BehaviourMethods.h"
#include "engine/timeline/ClipBehaviour.h"
#include "engine/timeline/ExposedRef.h"
#include "engine/timeline/Timeline.h"
#include "explore/PlaySpriteAnimation.h"
#include "story/SceneCommands.h"
#include "tests/support/TempFolder.h"

namespace {

// A clip of the fixtures' own timelines: what it names through the player's exposed references
// is all lint needs of it.
class TimelineLintBehaviour : public stage::ClipBehaviour {
public:
    // The field names are part of the expected messages (/Tracks/5/Clips/0/Template/Target and
    // .../Anim), so renaming one changes the table and the fixtures too. The types matter as well:
    // Anim wants a PlaySpriteAnimation, which the ExposedNameWrongType case denies it by giving an
    // object without one.
    stage::ExposedRef<stage::SceneObject> Target;
    stage::ExposedRef<PlaySpriteAnimation> Anim;

    STAGE_RECORD(TimelineLintBehaviour, stage::ClipBehaviour) {
        STAGE_FIELD(Target);
        STAGE_FIELD(Anim);
    }
};
STAGE_REGISTER(TimelineLintBehaviour);

class TimelineLintClip : public stage::CustomClip {
public:
    // Made together with the clip because CreateBehaviour dereferences it without a check, so a
    // clip whose content leaves Template out still has a behaviour to clone.
    std::shared_ptr<TimelineLintBehaviour> Template = std::make_shared<TimelineLintBehaviour>();

    // Hands out a clone and not the shared Template, so that what a running behaviour changes in
    // its own fields does not write back into the clip's data.
    std::shared_ptr<stage::ClipBehaviour> CreateBehaviour(stage::TimelinePlayer&) const override {
        return stage::Clone(*Template);
    }

    STAGE_RECORD(TimelineLintClip, stage::CustomClip) { STAGE_FIELD(Template); }
};
STAGE_REGISTER(TimelineLintClip);

// What a signal reaction calls: a bell rings, a horn blows (a method that exists, on another
// class).
class TimelineLintBell : public stage::Behaviour {
    STAGE_BEHAVIOUR(TimelineLintBell, stage::Behaviour)
public:
    // The body stays empty because the test compares only what lint says about the method's name
    // and class.
    void Ring() {}
    STAGE_RECORD(TimelineLintBell) {}
};
STAGE_REGISTER(TimelineLintBell);
// The MethodOfAnotherClass message ends with the bell's registered methods ("it has: Ring"), so
// registering another method here changes that expected text.
STAGE_METHOD(TimelineLintBell, Ring);

class TimelineLintHorn : public stage::Behaviour {
    STAGE_BEHAVIOUR(TimelineLintHorn, stage::Behaviour)
public:
    void Blow() {}
    STAGE_RECORD(TimelineLintHorn) {}
};
STAGE_REGISTER(TimelineLintHorn);
// With Blow registered for the horn, the name exists but not on the bell. The MethodOfAnotherClass
// case therefore shows that lint looks a method up by the class of the target and not by name
// alone.
STAGE_METHOD(TimelineLintHorn, Blow);

// Every error and warning of a lint of `root`, warnings marked.
std::vector<std::string> LintOf(const std::string& root) {
    // This runs again for every case in the table, so the test relies on repeated registration not
    // doubling a message.
    RegisterSceneLintChecks();
    // The root applies for the length of this call only, so each case lints its own folder. The
    // path is relative, so the test has to run from the directory that holds tests/.
    testsupport::ScopedResourceRoot linted(root);
    stage::LintResult result = stage::Lint::Check();
    std::vector<std::string> found;
    for (const stage::DataError& error : result.Errors)
        found.push_back(error.Text());
    // Warnings follow the errors and carry a prefix, so a problem that changes from error to
    // warning no longer equals its expected line.
    for (const stage::DataError& warning : result.Warnings)
        found.push_back("warning: " + warning.Text());
    return found;
}

struct LintCase {
    const char* Root;      // below tests/timeline/lint/
    // An error is written from the path below its root, and the loop puts the root in front. A
    // warning is written whole, root included.
    std::string Expected;  // the one message; empty: none
};

// Each fixture root is the clean one with one fault.
TEST(TimelineLintTest, EachFaultOfAScenesTimelineIsToldOnceWhereItIsWritten) {
    // These pointers go by position in the fixture files: adding a behaviour or child before the
    // one meant shifts the index and breaks the cases that use it.
    const std::string player = "Scenes/Stage.json at /Root/Behaviours/0";
    const std::string bell = "Scenes/Stage.json at /Root/Children/2/Behaviours/1/Reactions/Flash/0";
    const std::string of = "TimelinePlayer on \"Stage\": ";
    const std::string hall = "EventScene/Scene_Hall.json at /Root/Behaviours/0";
    const std::vector<LintCase> cases = {
        // Every track kind bound as it should be, the audio track not at all; a section that
        // plays an animation of the scene it loaded; the stage nested in another template.
        {"Clean", ""},
        {"AssetNotTimeline",
         player + "/Asset: " + of +
             "its Asset \"Scenes/Outer\" does not load as a timeline; its own errors are "
             "reported with its file"},
        // Told once, in the stage's own file, though a second template holds the stage.
        {"UnboundTrack",
         player + "/Bindings: " + of +
             "track \"Lamp\" (ActivationTrack) of Timeline/Show is not bound, so its clips act "
             "on nothing: add it to Bindings (an object of the template) or SceneBindings "
             "(\"NovelsManager\")"},
        {"BoundToNothing",
         player + "/Bindings/Hero: " + of +
             "track \"Hero\" (AnimationTrack) of Timeline/Show is bound to nothing: give it "
             "{\"$ref\": \"Path\"} of an object of the template"},
        {"UnknownSceneBinding",
         "warning: tests/timeline/lint/UnknownSceneBinding/" + player +
             "/SceneBindings/Lamp: " + of +
             "track \"Lamp\" (ActivationTrack) of Timeline/Show is bound to \"Chandelier\" "
             "outside the template, which lint cannot check: only \"NovelsManager\", the story "
             "runner's object, is known"},
        {"RunnerSignal",
         player + "/SceneBindings/Story: " + of +
             "the marker at 3.5 s of track \"Story\" (SignalTrack) of Timeline/Show sends "
             "\"Stop\" to the story runner, which reacts only to \"Pause\""},
        {"NoReceiver",
         player + "/Bindings/Cues: " + of +
             "the marker at 1 s of track \"Cues\" (SignalTrack) of Timeline/Show sends \"Flash\" "
             "to \"Stage/Lamp\", which carries no SignalReceiver: add a SignalReceiver with "
             "Reactions for \"Flash\""},
        // Two markers of the same signal: told once.
        {"NoReaction",
         player + "/Bindings/Cues: " + of +
             "the marker at 2 s of track \"Cues\" (SignalTrack) of Timeline/Show sends \"Ring\" "
             "to \"Stage/Receiver\", which has no SignalReceiver reacting to it: add a "
             "SignalReceiver with Reactions for \"Ring\""},
        {"MethodOfAnotherClass",
         bell + "/Method: SignalReceiver on \"Stage/Receiver\": the reaction to \"Flash\" calls "
                "'Blow', which TimelineLintBell (on \"Stage/Receiver\") does not register; it "
                "has: Ring"},
        {"ReactionWithoutTarget",
         bell + "/Target: SignalReceiver on \"Stage/Receiver\": the reaction to \"Flash\" calls "
                "nothing: give its Target {\"$ref\": \"Path\", \"type\": \"Class\"}"},
        {"ExposedNameMissing",
         player + "/ExposedReferences: " + of +
             "the clip field /Tracks/5/Clips/0/Template/Anim (track \"Probe\") of Timeline/Show "
             "names \"HeroAnim\", which is not a key of ExposedReferences: add \"HeroAnim\": "
             "{\"$ref\": \"Path\", \"type\": \"PlaySpriteAnimation\"}"},
        {"ExposedNameEmpty",
         player + "/ExposedReferences/LampObject: " + of +
             "\"LampObject\" stands for nothing, but the clip field "
             "/Tracks/5/Clips/0/Template/Target (track \"Probe\") of Timeline/Show uses it: give "
             "it {\"$ref\": \"Path\"}"},
        {"ExposedNameWrongType",
         player + "/ExposedReferences/HeroAnim: " + of +
             "\"HeroAnim\" stands for \"Stage/Lamp\", which has no PlaySpriteAnimation, but the "
             "clip field /Tracks/5/Clips/0/Template/Anim (track \"Probe\") of Timeline/Show "
             "wants one"},
        {"CharaMapUnset",
         hall + "/CharaMap/Tomo: StoryScenePrefab on \"Scene_Hall\": CharaMap \"Tomo\" names no "
                "PlaySpriteAnimation of the scene: give it {\"$ref\": \"Path\", \"type\": "
                "\"PlaySpriteAnimation\"}"},
        {"SceneWithoutDirector",
         hall + "/Director: StoryScenePrefab on \"Scene_Hall\": the scene carries a "
                "TimelinePlayer (on \"Scene_Hall/Timeline\") but no Director: LoadScene hands "
                "the story runner no timeline, so nothing plays it; give Director {\"$ref\": "
                "\"Path\", \"type\": \"TimelinePlayer\"}"},
        // The same unknown key before the section's LoadScene, and in a section without one,
        // plays in no known scene: not told.
        {"CharaKeyUnknown",
         "Story/Hall.json at /EventNodes/2/SetData/CharaKey: \"Mia\" is not a key of the "
         "CharaMap of EventScene/Scene_Hall, the story scene loaded before it, so no character "
         "plays (its keys: Mira)"},
        {"AnimNameUnknown",
         "Story/Hall.json at /EventNodes/2/SetData/AnimName: the PlaySpriteAnimation of \"Mira\" "
         "in EventScene/Scene_Hall (on \"Scene_Hall/Mira\") has no animation \"wove\" (it has: "
         "idle, wave)"},
    };
    for (const LintCase& test : cases) {
        const std::string root = std::string("tests/timeline/lint/") + test.Root;
        std::vector<std::string> expected;
        // A warning's text starts with its prefix, so the root cannot simply be put in front and
        // the line is taken as it stands. For an error, root NoReceiver gives
        // "tests/timeline/lint/NoReceiver/Scenes/Stage.json at ...". An empty text adds nothing,
        // so Clean expects an empty list.
        if (test.Expected.starts_with("warning: "))
            expected.push_back(test.Expected);
        else if (!test.Expected.empty())
            expected.push_back(root + "/" + test.Expected);
        // EXPECT and not ASSERT, so one failing root does not hide the results of those after it.
        EXPECT_EQ(LintOf(root), expected) << test.Root;
    }
}

}  // namespace
